// Re-parsing Enter and Backspace in the white space between lines of a long paragraph, where the
// paragraph parser would read the whole paragraph again, by cutting, joining or moving old nodes.
//
// A blank line opened inside a paragraph cuts it in two whose inline nodes are the old ones on each
// side, as long as no node crosses the cut and the line after it starts no other block. Two
// paragraphs whose blank line closes become one holding both sides' nodes when neither side leaves a
// mark unmatched that could pair with one on the other side. More or fewer blank lines between two
// blocks change nothing but the positions after them.
import type { Tree, Input } from "@lezer/common";
import { lineEnd, minimumBlock, plainParagraphLine, type Edit } from "./line-local-edit";
import { carryOpenMarksToPart, knowNoOpenMark, learnOpenMarksLater, noOpenMark } from "./open-marks";
import { paragraph, paragraphAround, piecesWithin, replaceTopLevel, topLevelAt } from "./paragraph-pieces";

const whiteSpace = /^[ \t\n]*$/;
/** How far a run of white space is followed. */
const runLimit = 4096;

/** True when no node but the paragraphs around them lies over the old text `from`-`to`. */
function noInlineNodes(tree: Tree, from: number, to: number): boolean {
  let clear = true;
  tree.iterate({
    from,
    to,
    enter(node) {
      if (!clear) return false;
      if (node.type.isTop || node.name === "Paragraph") return undefined;
      if (node.from < to && node.to > from) clear = false;
      return false;
    },
  });
  return clear;
}

/** Line breaks in a run of white space. */
function breaks(run: string): number {
  return run.split("\n").length - 1;
}

/** The first line of text at `pos`, when it is a plain paragraph line starting there. */
function plainLineAt(input: Input, pos: number): boolean {
  const end = lineEnd(input, pos, input.length);
  return end >= 0 && (pos === 0 || input.read(pos - 1, pos) === "\n") && plainParagraphLine(input.read(pos, end));
}

/** Nodes that end where a blank line follows in the old and the new text alike. */
export const settledBlocks = /^(Paragraph|ATXHeading\d|SetextHeading\d|HorizontalRule|FencedCode)$/;

/**
 * The tree of the new text, when `edit` only adds or removes white space between two lines of a
 * long paragraph of `tree` (the complete tree of the old text `old`), between two top-level blocks,
 * or so that a blank line opens or closes between them; else null.
 */
export function blankLineEditTree(tree: Tree, old: Input, input: Input, edit: Edit): Tree | null {
  const delta = edit.toNew - edit.toOld;
  if (!whiteSpace.test(old.read(edit.from, edit.toOld)) || !whiteSpace.test(input.read(edit.from, edit.toNew))) return null;
  // The run of white space around the edit, the same run in both texts but for the edit itself.
  const head = input.read(Math.max(0, edit.from - runLimit), edit.from);
  const tail = input.read(edit.toNew, Math.min(input.length, edit.toNew + runLimit));
  const from = edit.from - (head.length - head.trimEnd().length);
  const to = edit.toNew + (tail.length - tail.trimStart().length);
  if ((from === edit.from - runLimit && from > 0) || (to === edit.toNew + runLimit && to < input.length)) return null;
  if (from === 0 || to === input.length) return null;
  const toOld = to - delta;
  const linesOld = breaks(old.read(from, toOld));
  const linesNew = breaks(input.read(from, to));

  if (linesOld >= 2 && linesNew >= 2) {
    // Blank lines between two blocks, more or fewer of them: nothing but the positions after them changes.
    const upper = topLevelAt(tree, from, "to");
    const lower = topLevelAt(tree, toOld, "from");
    if (!upper || !lower || !settledBlocks.test(upper.node.type.name) || !settledBlocks.test(lower.node.type.name)) return null;
    return replaceTopLevel(tree, from, toOld, [], delta, 0);
  }

  if (linesOld <= 1 && linesNew >= 2) {
    // A blank line opened inside a paragraph cuts it in two.
    const block = paragraphAround(tree, from);
    if (!block || block.node.length < minimumBlock || !plainLineAt(input, to) || !noInlineNodes(tree, from, toOld)) return null;
    const model = block.node;
    const end = block.from + model.length;
    if (end <= toOld) return null;
    const first = piecesWithin(model, block.from, block.from, from, []);
    const second = piecesWithin(model, block.from, toOld, end, []);
    if (!first || !second) return null;
    const moved = second.map((piece) => ({ node: piece.node, from: piece.from + delta }));
    const halves = [
      { node: paragraph(model, first, block.from, from), from: block.from },
      { node: paragraph(model, moved, to, end + delta), from: to },
    ];
    const result = replaceTopLevel(tree, block.from, end, halves, delta, 1);
    if (result) {
      carryOpenMarksToPart(model, halves[0]!.node, 0);
      carryOpenMarksToPart(model, halves[1]!.node, toOld - block.from);
      learnOpenMarksLater(input, halves);
    }
    return result;
  }

  if (linesOld >= 2 && linesNew <= 1) {
    // The blank line between two paragraphs closed: they become one, unless a hard break opens where it was.
    const upper = topLevelAt(tree, from, "to");
    const lower = topLevelAt(tree, toOld, "from");
    if (!upper || !lower || upper.node.type.name !== "Paragraph" || lower.node.type.name !== "Paragraph") return null;
    if (upper.node.length + lower.node.length < minimumBlock || !plainLineAt(old, toOld)) return null;
    if (/( {2,}|\t)\n/.test(input.read(from, to)) || input.read(from - 1, from) === "\\") return null;
    if (!noOpenMark(old, upper) || !noOpenMark(old, lower)) return null;
    const end = lower.from + lower.node.length;
    const pieces = piecesWithin(upper.node, upper.from, upper.from, from, [])!;
    for (const piece of piecesWithin(lower.node, lower.from, toOld, end, [])!) pieces.push({ node: piece.node, from: piece.from + delta });
    const joined = paragraph(upper.node, pieces, upper.from, end + delta);
    const result = replaceTopLevel(tree, upper.from, end, [{ node: joined, from: upper.from }], delta, 2);
    // Neither side leaves a mark open, so neither does the paragraph they make.
    if (result) knowNoOpenMark(joined);
    return result;
  }
  return null;
}
