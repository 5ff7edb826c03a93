// Blocks nested deeper than the parser holds (markdown-it's maxNesting) would be skipped, and
// their text lost from the preview and every export. Here they stay, as paragraphs of their
// source text inside the deepest block that the parser still opens.
import type MarkdownIt from "markdown-it";
import type { StateBlock } from "markdown-it";

/** A paragraph goes on over lines of the enclosing block and over lazy continuation lines. */
function continues(state: StateBlock, line: number, endLine: number): boolean {
  if (line >= endLine || state.isEmpty(line)) return false;
  const indent = state.sCount[line]!;
  return indent >= state.blkIndent || indent < 0;
}

/** What the block parser would have skipped: every run of lines from `startLine` as one paragraph. */
function keepAsText(state: StateBlock, startLine: number, endLine: number): void {
  let line = startLine;
  for (;;) {
    line = state.skipEmptyLines(line);
    // Where a nested call of the parser stops, so the enclosing block ends where it would.
    if (line >= endLine || state.sCount[line]! < state.blkIndent) break;
    let next = line + 1;
    while (continues(state, next, endLine)) next++;
    const open = state.push("paragraph_open", "p", 1);
    open.map = [line, next];
    const inline = state.push("inline", "", 0);
    inline.content = state.getLines(line, next, state.blkIndent, false).trim();
    inline.map = [line, next];
    inline.children = [];
    state.push("paragraph_close", "p", -1);
    line = next;
  }
  state.line = line;
}

/** The parser's own depth limit, which its presets set and its types leave out. */
function maxNesting(md: MarkdownIt): number {
  return (md.options as { maxNesting?: number }).maxNesting ?? Infinity;
}

/** Makes `md` keep the text of blocks nested beyond its nesting limit; answers `md`. */
export function keepDeepBlocks(md: MarkdownIt): MarkdownIt {
  const tokenize = md.block.tokenize;
  md.block.tokenize = function (state, startLine, endLine) {
    if (state.level >= maxNesting(state.md)) keepAsText(state, startLine, endLine);
    else tokenize.apply(this, [state, startLine, endLine]);
  };
  return md;
}
