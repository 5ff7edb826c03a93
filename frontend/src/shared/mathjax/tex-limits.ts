// What no formula may hold, whatever renders it: a source beyond what MathJax's buffer would
// take, or a command that reaches outside the formula or defines new ones.

export const MAX_TEX_LENGTH = 16_384;

// The whole command name: "\defx" is another command, left to the TeX input to refuse.
const REFUSED_COMMANDS = /\\(?:href|url|html|includegraphics|require|def|newcommand)(?![A-Za-z0-9_])/;

export function isRefusedTex(tex: string): boolean {
  return tex.length > MAX_TEX_LENGTH || REFUSED_COMMANDS.test(tex);
}
