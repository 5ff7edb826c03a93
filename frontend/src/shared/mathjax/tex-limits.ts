// What no formula may hold, whatever renders it: a source beyond what MathJax's buffer would
// take, a command that reaches outside the formula or defines new ones, or one that puts
// attributes (links, styles, ids, classes, actions) on what it draws.

export const MAX_TEX_LENGTH = 16_384;

// The whole command name: "\defx" is another command, left to the TeX input to refuse.
const REFUSED_COMMANDS =
  /\\(?:href|url|html|includegraphics|require|def|newcommand|renewcommand|newenvironment|let|mmlToken|class|cssId|style|data|attr|bbox|unicode|toggle|mathtip|texttip)(?![A-Za-z0-9_])/;

export function isRefusedTex(tex: string): boolean {
  return tex.length > MAX_TEX_LENGTH || REFUSED_COMMANDS.test(tex);
}
