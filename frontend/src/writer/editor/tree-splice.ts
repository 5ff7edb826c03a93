// Replacing a stretch of top-level blocks in a syntax tree while sharing everything around it.
//
// Rebuilding and balancing the top of a tree of tens of thousands of blocks costs time in proportion
// to all of them. Only the balancing nodes on the path to the replaced stretch need new copies: the
// subtrees on either side are position-independent and are kept as they are.
import { NodeType, Tree, type TreeBuffer } from "@lezer/common";

type Child = Tree | TreeBuffer;

/** A node with more children than this after a splice is balanced again (its own children only). */
const maxChildren = 32;

/** Pieces of `tree` (at `offset`) that end by `from` (to `left`) and start at or after `to` (to `right`). */
function split(tree: Tree, offset: number, from: number, to: number, left: [Child, number][], right: [Child, number][]): boolean {
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i]!;
    const start = offset + tree.positions[i]!;
    const end = start + child.length;
    if (end <= from) left.push([child, start]);
    else if (start >= to) right.push([child, start]);
    else if (start >= from && end <= to) continue;
    else if (!(child instanceof Tree) || !child.type.isAnonymous || !split(child, start, from, to, left, right)) return false;
  }
  return true;
}

export interface Replacement {
  /** Start and end of the replaced stretch in the old tree. */
  from: number;
  to: number;
  /** The new nodes, at positions in the new text. */
  children: readonly Child[];
  positions: readonly number[];
  /** How far the text after the stretch moved. */
  delta: number;
}

/**
 * `tree` with the stretch `from`-`to` of its top level replaced; null when a named node reaches over
 * either end of the stretch.
 */
export function spliceTree(tree: Tree, change: Replacement): Tree | null {
  // New balancing nodes carry what the parser's own carry: the context its incremental re-parse compares.
  const model = tree.children.find((child) => child instanceof Tree && child.type.isAnonymous) as Tree | undefined;
  return spliceAt(tree, change, model?.propValues ?? [], 0);
}

function spliceAt(tree: Tree, change: Replacement, props: Tree["propValues"], offset: number): Tree | null {
  const { from, to, delta } = change;
  const children: Child[] = [];
  const positions: number[] = [];
  let inserted = false;
  const put = (child: Child, at: number) => {
    children.push(child);
    positions.push(at - offset);
  };
  const insert = () => {
    if (inserted) return;
    inserted = true;
    change.children.forEach((child, i) => put(child, change.positions[i]!));
  };
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i]!;
    const start = offset + tree.positions[i]!;
    const end = start + child.length;
    if (end <= from) {
      put(child, start);
    } else if (start >= to) {
      insert();
      put(child, start + delta);
    } else if (start >= from && end <= to) {
      continue;
    } else if (!(child instanceof Tree) || !child.type.isAnonymous) {
      return null;
    } else if (start <= from && end >= to && !inserted) {
      const inner = spliceAt(child, change, props, start);
      if (!inner) return null;
      inserted = true;
      put(inner, start);
    } else {
      const left: [Child, number][] = [];
      const right: [Child, number][] = [];
      if (!split(child, start, from, to, left, right)) return null;
      for (const [piece, at] of left) put(piece, at);
      if (right.length) insert();
      for (const [piece, at] of right) put(piece, at + delta);
    }
  }
  insert();
  const spliced = new Tree(tree.type, children, positions, tree.length + delta, tree.propValues);
  return children.length > maxChildren
    ? spliced.balance({ makeTree: (nodes, at, length) => new Tree(NodeType.none, nodes, at, length, props) })
    : spliced;
}
