// Whether two editor documents hold the same text, in time that follows the parts they do not share.
//
// A document and the one it was edited from share every subtree away from the edits, so both are
// walked side by side, shared subtrees at the same place are stepped over whole, and only the rest is
// read. The library's own comparison reads everything between the first and the last edit.
import type { Text } from "@codemirror/state";

/** A subtree where it stands in its document, or (text null) the line break between two subtrees. */
interface Piece {
  text: Text | null;
  from: number;
  to: number;
}

/** The pieces of `piece`'s subtree, last first, so that popping gives them in order. */
function opened(piece: Piece): Piece[] {
  const pieces: Piece[] = [];
  let at = piece.from;
  for (const child of piece.text!.children!) {
    if (at > piece.from) pieces.push({ text: null, from: at - 1, to: at });
    pieces.push({ text: child, from: at, to: at + child.length });
    at += child.length + 1;
  }
  return pieces.reverse();
}

function read(piece: Piece, from: number, to: number): string {
  return piece.text ? piece.text.sliceString(from - piece.from, to - piece.from) : "\n";
}

const branch = (piece: Piece) => piece.text?.children != null;

export function sameText(a: Text, b: Text): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  const left: Piece[] = [{ text: a, from: 0, to: a.length }];
  const right: Piece[] = [{ text: b, from: 0, to: b.length }];
  // Everything before `checked` is known to be the same.
  let checked = 0;
  while (left.length && right.length) {
    const x = left.at(-1)!;
    const y = right.at(-1)!;
    if (x.to <= checked || y.to <= checked) {
      if (x.to <= checked) left.pop();
      if (y.to <= checked) right.pop();
    } else if (x.text !== null && x.text === y.text && x.from === y.from) {
      checked = x.to;
      left.pop();
      right.pop();
    } else if (branch(x) && (x.to - x.from >= y.to - y.from || !branch(y))) {
      left.push(...opened(left.pop()!));
    } else if (branch(y)) {
      right.push(...opened(right.pop()!));
    } else {
      const end = Math.min(x.to, y.to);
      if (read(x, checked, end) !== read(y, checked, end)) return false;
      checked = end;
      if (x.to === end) left.pop();
      if (y.to === end) right.pop();
    }
  }
  return true;
}
