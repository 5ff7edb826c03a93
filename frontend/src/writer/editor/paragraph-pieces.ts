// Taking a long top-level paragraph of a syntax tree apart and putting paragraphs together from the
// pieces, sharing every subtree that does not cross a cut.
import { Tree, TreeBuffer } from "@lezer/common";
import { spliceTree } from "./tree-splice";

/** A subtree and its absolute start. */
export interface Piece {
  node: Tree | TreeBuffer;
  from: number;
}

export interface TreePiece {
  node: Tree;
  from: number;
}

/** The named top-level node that starts or ends at `pos`, when it is held in a tree of its own. */
export function topLevelAt(tree: Tree, pos: number, side: "from" | "to"): TreePiece | null {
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
export function paragraphAround(tree: Tree, pos: number): TreePiece | null {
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
export function replaceTopLevel(tree: Tree, from: number, to: number, pieces: Piece[], delta: number, dropped: number): Tree | null {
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
export function piecesWithin(tree: Tree, start: number, from: number, to: number, out: Piece[]): Piece[] | null {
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
export function paragraph(model: Tree, pieces: Piece[], from: number, to: number): Tree {
  return new Tree(
    model.type,
    pieces.map((piece) => piece.node),
    pieces.map((piece) => piece.from - from),
    to - from,
    model.propValues,
  ).balance();
}
