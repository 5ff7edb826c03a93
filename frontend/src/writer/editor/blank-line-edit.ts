// Re-parsing Enter and Backspace in the white space between lines of a long paragraph, where the
// paragraph parser would read the whole paragraph again, by cutting, joining or moving old nodes.
//
// A blank line opened inside a paragraph cuts it in two whose inline nodes are the old ones on each
// side, as long as no node crosses the cut and the line after it starts no other block. Two
// paragraphs whose blank line closes become one holding both sides' nodes when neither side leaves a
// mark unmatched that could pair with one on the other side. More or fewer blank lines between two
// blocks change nothing but the positions after them.
import { Tree, TreeBuffer, type Input } from "@lezer/common";
import { lineEnd, minimumBlock, plainParagraphLine, type Edit } from "./line-local-edit";
import { spliceTree } from "./tree-splice";

/** A subtree and its absolute start. */
interface Piece {
  node: Tree | TreeBuffer;
  from: number;
}

interface TreePiece {
  node: Tree;
  from: number;
}

/** Marks that may open an inline node the other side of a join would close. */
const openingMarks = /[`*_[<]/;
const whiteSpace = /^[ \t\n]*$/;
/** How far a run of white space is followed. */
const runLimit = 4096;
/** How long after a cut the editor is taken to be idle. */
const idleDelay = 300;

/** The named top-level node that starts or ends at `pos`, when it is held in a tree of its own. */
function topLevelAt(tree: Tree, pos: number, side: "from" | "to"): TreePiece | null {
  let node: Tree = tree;
  let start = 0;
  for (;;) {
    let found: Piece | null = null;
    for (let i = 0; i < node.children.length && !found; i++) {
      const from = start + node.positions[i]!;
      const child = node.children[i]!;
      if (side === "from" ? from <= pos && from + child.length > pos : from < pos && from + child.length >= pos) found = { node: child, from };
    }
    if (!found || !(found.node instanceof Tree)) return null;
    if (!found.node.type.isAnonymous) {
      const at = side === "from" ? found.from : found.from + found.node.length;
      return at === pos ? { node: found.node, from: found.from } : null;
    }
    node = found.node;
    start = found.from;
  }
}

/** The top-level paragraph around `pos`, when it is held in a tree of its own. */
function paragraphAround(tree: Tree, pos: number): TreePiece | null {
  let node: Tree = tree;
  let start = 0;
  for (;;) {
    const index = node.children.findIndex((child, i) => start + node.positions[i]! <= pos && start + node.positions[i]! + child.length > pos);
    const child = node.children[index];
    if (!(child instanceof Tree)) return null;
    start += node.positions[index]!;
    if (!child.type.isAnonymous) return child.type.name === "Paragraph" ? { node: child, from: start } : null;
    node = child;
  }
}

/** How many named top-level nodes lie over `from`-`to` (touching it is not enough). */
function namedOver(tree: Tree, from: number, to: number): number {
  const cursor = tree.cursor();
  let count = 0;
  if (cursor.childAfter(from)) {
    do {
      if (cursor.from >= to) break;
      count++;
    } while (cursor.nextSibling());
  }
  return count;
}

/**
 * `tree` with the `dropped` named top-level nodes inside `from`-`to` replaced by `pieces` and those
 * after moved by `delta`; null when other nodes lie there.
 */
function replaceTopLevel(tree: Tree, from: number, to: number, pieces: Piece[], delta: number, dropped: number): Tree | null {
  if (namedOver(tree, from, to) !== dropped) return null;
  return spliceTree(tree, { from, to, children: pieces.map((piece) => piece.node), positions: pieces.map((piece) => piece.from), delta });
}

/** The top-level nodes of a buffer that lie inside `from`-`to`, as a buffer of their own (none when there are none); null when one crosses. */
function bufferPart(buffer: TreeBuffer, start: number, from: number, to: number): Piece[] | null {
  const data = buffer.buffer;
  let first = -1;
  let last = -1;
  for (let i = 0; i < data.length; i = data[i + 3]!) {
    const nodeFrom = start + data[i + 1]!;
    const nodeTo = start + data[i + 2]!;
    if (nodeTo <= from || nodeFrom >= to) continue;
    if (nodeFrom < from || nodeTo > to) return null;
    if (first < 0) first = i;
    last = data[i + 3]!;
  }
  if (first < 0) return [];
  const part = data.slice(first, last);
  const base = part[1]!;
  let length = 0;
  for (let i = 0; i < part.length; i += 4) {
    part[i + 1] -= base;
    part[i + 2] -= base;
    part[i + 3] -= first;
    length = Math.max(length, part[i + 2]!);
  }
  return [{ node: new TreeBuffer(part, length, buffer.set), from: start + base }];
}

/** The largest subtrees of `tree` (at `start`) inside `from`-`to`; null when a named node crosses either end. */
function piecesWithin(tree: Tree, start: number, from: number, to: number, out: Piece[]): Piece[] | null {
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i]!;
    const childFrom = start + tree.positions[i]!;
    const childTo = childFrom + child.length;
    if (childTo <= from || childFrom >= to) continue;
    if (childFrom >= from && childTo <= to) {
      out.push({ node: child, from: childFrom });
    } else if (child instanceof TreeBuffer) {
      const part = bufferPart(child, childFrom, from, to);
      if (part === null) return null;
      out.push(...part);
    } else if (!child.type.isAnonymous || !piecesWithin(child, childFrom, from, to, out)) {
      return null;
    }
  }
  return out;
}

/** A paragraph like `model` over `from`-`to` holding `pieces`. */
function paragraph(model: Tree, pieces: Piece[], from: number, to: number): Tree {
  return new Tree(
    model.type,
    pieces.map((piece) => piece.node),
    pieces.map((piece) => piece.from - from),
    to - from,
    model.propValues,
  ).balance();
}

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

/** Nodes whose text is inline Markdown again: marks inside them may still pair with others. */
const inlineContainers = new Set(["Emphasis", "StrongEmphasis", "Link", "Image"]);

/** Paragraph trees known to leave no opening mark unmatched (or known not to), worked out once per tree. */
const matchedMarks = new WeakMap<Tree, boolean>();

/** True when every opening mark of the paragraph belongs to one of its inline nodes. */
function marksAllMatched(input: Input, piece: TreePiece): boolean {
  let known = matchedMarks.get(piece.node);
  if (known === undefined) {
    known = readMarks(input, piece);
    matchedMarks.set(piece.node, known);
  }
  return known;
}

/**
 * Works out, while the editor is idle, whether the halves of a cut paragraph leave marks
 * unmatched, so that joining them again needs no pass over them. A tree that later edits
 * keep stands for the same text.
 */
function learnMarksLater(input: Input, pieces: TreePiece[]): void {
  setTimeout(() => {
    for (const piece of pieces) marksAllMatched(input, piece);
  }, idleDelay);
}

function readMarks(input: Input, piece: TreePiece): boolean {
  const tree = piece.node;
  let at = 0;
  let matched = true;
  const gapClear = (to: number) => !openingMarks.test(input.read(piece.from + at, piece.from + to));
  tree.iterate({
    enter(node) {
      if (!matched) return false;
      if (node.type === tree.type || inlineContainers.has(node.name)) return undefined;
      if (!gapClear(node.from)) matched = false;
      at = node.to;
      return false;
    },
  });
  return matched && gapClear(tree.length);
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
    if (result) learnMarksLater(input, halves);
    return result;
  }

  if (linesOld >= 2 && linesNew <= 1) {
    // The blank line between two paragraphs closed: they become one, unless a hard break opens where it was.
    const upper = topLevelAt(tree, from, "to");
    const lower = topLevelAt(tree, toOld, "from");
    if (!upper || !lower || upper.node.type.name !== "Paragraph" || lower.node.type.name !== "Paragraph") return null;
    if (upper.node.length + lower.node.length < minimumBlock || !plainLineAt(old, toOld)) return null;
    if (/( {2,}|\t)\n/.test(input.read(from, to)) || input.read(from - 1, from) === "\\") return null;
    if (!marksAllMatched(old, upper) || !marksAllMatched(old, lower)) return null;
    const end = lower.from + lower.node.length;
    const pieces = piecesWithin(upper.node, upper.from, upper.from, from, [])!;
    for (const piece of piecesWithin(lower.node, lower.from, toOld, end, [])!) pieces.push({ node: piece.node, from: piece.from + delta });
    return replaceTopLevel(tree, upper.from, end, [{ node: paragraph(upper.node, pieces, upper.from, end + delta), from: upper.from }], delta, 2);
  }
  return null;
}
