// Re-parsing an edit among the inline marks of a long paragraph over its own lines only.
//
// Emphasis, code spans, links and tags may pair marks anywhere in a paragraph, so the parser reads all
// of a paragraph's inline text again on each edit. When no mark before a line is left open, nothing
// from that line on can pair with the text above it; when the lines an edit touches leave no mark
// open either, nothing below can pair with them. Those lines are then read on their own and put
// between the old nodes above and below, which stay as they were.
import { Tree, type Input, type SyntaxNode } from "@lezer/common";
import type { MarkdownParser } from "@lezer/markdown";
import { continuesParagraph, lineEnd, lineStart, minimumBlock, type Edit } from "./line-local-edit";
import { carryOpenMarks, firstOpenMark, learnOpenMarksLater, noOpenMarkBefore } from "./open-marks";
import { paragraph, paragraphAround, piecesWithin, replaceTopLevel, type Piece } from "./paragraph-pieces";

/** How far the lines read again may reach out from the edit to get past nodes that cross their ends. */
const windowLimit = 16 * 1024;

/** The outermost inline node of the paragraph that starts before `pos` and ends after it, if any. */
function nodeOver(tree: Tree, pos: number): SyntaxNode | null {
  let over: SyntaxNode | null = null;
  for (let node: SyntaxNode | null = tree.resolve(pos, 0); node && node.name !== "Paragraph" && !node.type.isTop; node = node.parent) {
    if (node.from < pos && node.to > pos) over = node;
  }
  return over;
}

/** Start of the line after the one around `pos` (not past `ceiling`), or -1 when the line is too long. */
function nextLineStart(input: Input, pos: number, ceiling: number): number {
  const end = lineEnd(input, pos, ceiling);
  return end < 0 ? -1 : Math.min(end + 1, ceiling);
}

/**
 * The tree of the new text, when `edit` stays inside the lines of a long top-level paragraph of `tree`
 * (the complete tree of the old text `old`) and their inline marks pair among themselves; else null.
 */
export function inlineWindowEditTree(tree: Tree, old: Input, input: Input, edit: Edit, parser: MarkdownParser): Tree | null {
  // The paragraph around the edit, or the one it ends.
  const block = paragraphAround(tree, Math.max(0, edit.from - 1));
  if (!block || block.node.length < minimumBlock) return null;
  const blockFrom = block.from;
  const blockTo = block.from + block.node.length;
  if (edit.toOld > blockTo) return null;
  // A link reference definition right above may take the paragraph's lines for its title.
  const cursor = tree.cursor();
  if (cursor.childBefore(blockFrom) && cursor.name === "LinkReference") return null;
  const delta = edit.toNew - edit.toOld;

  // The whole lines the edit touches, in the old text and the new; they must leave the block structure alone.
  let from = lineStart(input, edit.from, blockFrom);
  let toNew = nextLineStart(input, edit.toNew, blockTo + delta);
  if (from < 0 || toNew < 0 || from === blockFrom) return null;
  // Lines up to the paragraph's end must end it as before: with text, not a line break or white space.
  const lines = (text: Input, start: number, end: number, last: number) => {
    const read = text.read(start, end);
    return end === last ? (/\s$/.test(read) ? [""] : read.split("\n")) : read.replace(/\n$/, "").split("\n");
  };
  if (!lines(old, from, toNew - delta, blockTo).every(continuesParagraph) || !lines(input, from, toNew, blockTo + delta).every(continuesParagraph)) {
    return null;
  }

  // Out to line boundaries that no old node crosses.
  for (let moved = true; moved;) {
    moved = false;
    const above = nodeOver(tree, from);
    if (above) {
      from = lineStart(old, above.from, blockFrom);
      moved = true;
    }
    const below = nodeOver(tree, toNew - delta);
    if (below) {
      const next = nextLineStart(old, below.to, blockTo);
      toNew = next < 0 ? -1 : next + delta;
      moved = true;
    }
    if (from < 0 || toNew < 0 || edit.from - from > windowLimit || toNew - edit.toNew > windowLimit) return null;
  }
  const toOld = toNew - delta;
  if (from <= blockFrom || !noOpenMarkBefore(old, block, from)) return null;

  // The lines read on their own; tags are left to the full parse, which reads the HTML inside them too.
  const text = input.read(from, toNew);
  if (/<[A-Za-z/!?]/.test(text)) return null;
  // Each element makes its own tree (a method the grammar's types keep to themselves).
  const elements = parser.parseInline(text, from) as unknown as { from: number; toTree(nodeSet: unknown): Tree }[];
  const reread: Piece[] = elements.map((element) => ({ node: element.toTree(parser.nodeSet), from: element.from }));
  if (firstOpenMark(input, paragraph(block.node, reread, from, toNew), from, from, toNew) >= 0) return null;

  const above = piecesWithin(block.node, blockFrom, blockFrom, from, []);
  const below = piecesWithin(block.node, blockFrom, toOld, blockTo, []);
  if (!above || !below) return null;
  const pieces = [...above, ...reread, ...below.map((piece) => ({ node: piece.node, from: piece.from + delta }))];
  const next = paragraph(block.node, pieces, blockFrom, blockTo + delta);
  const result = replaceTopLevel(tree, blockFrom, blockTo, [{ node: next, from: blockFrom }], delta, 1);
  if (result) {
    carryOpenMarks(block.node, next, { from: from - blockFrom, toOld: toOld - blockFrom, toNew: toNew - blockFrom }, true);
    learnOpenMarksLater(input, [{ node: next, from: blockFrom }]);
  }
  return result;
}
