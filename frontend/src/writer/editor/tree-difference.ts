// Where a re-parsed syntax tree may differ from the tree before it.
//
// A re-parse shares every subtree away from the edit with the old tree, so walking both trees from
// either end and stepping over the subtrees they share finds the changed stretch in time that follows
// the trees' depth, not their size. A tree parsed afresh shares nothing, and a line nested thousands
// deep makes the depth the size: past a fixed number of pieces the walk stops and answers the whole
// text, which costs its caller only the lines it shows.
import type { ChangeDesc } from "@codemirror/state";
import { Tree, type SyntaxNode, type TreeBuffer } from "@lezer/common";

type Child = Tree | TreeBuffer;

/** A subtree and where it starts and ends in its tree. */
interface Piece {
  node: Child;
  from: number;
  to: number;
}

export interface TreeDifference {
  /** The stretch of the new tree outside which both trees hold the same subtrees at the same places (positions in the new tree). */
  from: number;
  to: number;
  /**
   * Starts of the nodes outside the stretch that may answer differently about it: the kept nodes around
   * it that changed their length, and the nodes just before it, whose next sibling may have changed.
   */
  starts: number[];
}

/** How many pieces both walks of one comparison may step through before it answers the whole text. */
const walkLimit = 2_000;

/** What a walk answers when the comparison passes the walk limit. */
const tooFar = "too far";

function pieceOf(node: Child, from: number): Piece {
  return { node, from, to: from + node.length };
}

function children(piece: Piece): Piece[] {
  const tree = piece.node as Tree;
  return tree.children.map((child, i) => pieceOf(child, piece.from + tree.positions[i]!));
}

/** A node of the tree's balancing, which the tree's own walks step through. */
function balancing(node: Child): boolean {
  return node instanceof Tree && node.type.isAnonymous;
}

function sameNamedNode(a: Child, b: Child): boolean {
  return a instanceof Tree && b instanceof Tree && !a.type.isAnonymous && a.type === b.type;
}

/**
 * Walks both trees from one end, each as a stack whose top is the next piece from that end, and
 * answers the pieces where they part (undefined when the trees are shared throughout). `aligned` tells
 * whether two pieces stand at the same place; a named node kept at the same place with a new length
 * is entered, and its start noted. `steps` counts down the pieces both walks may still step through.
 */
function partAt(
  old: Tree, next: Tree, fromEnd: boolean, aligned: (a: Piece, b: Piece) => boolean, starts: number[], steps: { left: number },
): [Piece | undefined, Piece | undefined] | undefined | typeof tooFar {
  const inOrder = (pieces: Piece[]) => (fromEnd ? pieces : pieces.reverse());
  const left = [pieceOf(old, 0)];
  const right = [pieceOf(next, 0)];
  for (;;) {
    if (--steps.left < 0) return tooFar;
    const a = left.at(-1);
    const b = right.at(-1);
    if (!a && !b) return undefined;
    if (!a || !b) return [a, b];
    if (a.node === b.node && aligned(a, b)) {
      left.pop();
      right.pop();
    } else if (balancing(a.node) && (!balancing(b.node) || a.node.length >= b.node.length)) {
      left.push(...inOrder(children(left.pop()!)));
    } else if (balancing(b.node)) {
      right.push(...inOrder(children(right.pop()!)));
    } else if (sameNamedNode(a.node, b.node) && aligned(a, b)) {
      if (b.node !== next) starts.push(b.from);
      left.push(...inOrder(children(left.pop()!)));
      right.push(...inOrder(children(right.pop()!)));
    } else {
      return [a, b];
    }
  }
}

/**
 * Notes the starts of the nodes whose answers may change with what comes at `pos`: the nodes around it,
 * and the nodes that end by it, last in their parent before it, with their last descendants (their next
 * sibling may be new).
 */
export function nodesAround(tree: Tree, pos: number, starts: number[]): void {
  for (let around: SyntaxNode | null = tree.resolve(pos, 1); around; around = around.parent) {
    if (around.parent) starts.push(around.from);
    let before = around.childBefore(pos);
    if (before && before.to > pos) before = before.prevSibling;
    for (let node = before; node; node = node.lastChild) starts.push(node.from);
  }
}

/** Where `next`, a re-parse of the text of `old` after `changes`, may differ from it; null when it does not. */
export function treeDifference(old: Tree, next: Tree, changes: ChangeDesc): TreeDifference | null {
  const starts: number[] = [];
  const aligned = (a: Piece, b: Piece) => changes.mapPos(a.from, 1) === b.from && changes.mapPos(a.to, -1) === b.to;
  const steps = { left: walkLimit };
  const front = partAt(old, next, false, aligned, starts, steps);
  if (!front) return null;
  const back = front === tooFar ? tooFar : partAt(old, next, true, aligned, starts, steps);
  if (front === tooFar || back === tooFar) return { from: 0, to: next.length, starts: [] };
  const [oldFront, newFront] = front;
  const from = Math.min(oldFront ? changes.mapPos(oldFront.from, -1) : next.length, newFront?.from ?? next.length);
  let to = from;
  if (back) {
    const [oldBack, newBack] = back;
    to = Math.max(from, newBack?.to ?? 0, oldBack ? changes.mapPos(oldBack.to, 1) : 0);
  }
  nodesAround(next, from, starts);
  return { from, to: Math.min(to, next.length), starts };
}
