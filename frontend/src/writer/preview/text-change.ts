// The edit between two versions of the editor's document, found without flattening either:
// an edit leaves most subtrees of the document shared between its old and new version, so
// those are skipped whole and only the few characters around the edit are compared.
import type { Text } from "@codemirror/state";
import type { TextChange } from "./preview-messages";
import { commonEnd, firstDifference } from "./text-difference";

const WINDOW = 1024;

/**
 * A lower bound of the common start (or end) of `a` and `b`, from the subtrees they share
 * there. Children hold whole lines, joined by line breaks.
 */
function sharedRun(a: Text, b: Text, fromEnd: boolean): number {
  let offset = 0;
  for (;;) {
    if (a === b) return offset + a.length;
    const ac = a.children;
    const bc = b.children;
    if (!ac || !bc) return offset;
    const child = (children: readonly Text[], n: number) => children[fromEnd ? children.length - 1 - n : n]!;
    // The last child on this side has no line break after it.
    const most = Math.min(ac.length, bc.length) - 1;
    let i = 0;
    while (i < most && child(ac, i) === child(bc, i)) offset += child(ac, i++).length + 1;
    a = child(ac, i);
    b = child(bc, i);
  }
}

/** The smallest change that turns `a` into `b`. */
export function textChange(a: Text, b: Text): TextChange {
  const most = Math.min(a.length, b.length);
  let start = Math.min(sharedRun(a, b, false), most);
  while (start < most) {
    const end = Math.min(most, start + WINDOW);
    const x = a.sliceString(start, end);
    const y = b.sliceString(start, end);
    if (x !== y) {
      start += firstDifference(x, y);
      break;
    }
    start = end;
  }
  const limit = most - start;
  let end = Math.min(sharedRun(a, b, true), limit);
  while (end < limit) {
    const reach = Math.min(limit, end + WINDOW);
    const x = a.sliceString(a.length - reach, a.length - end);
    const y = b.sliceString(b.length - reach, b.length - end);
    if (x !== y) {
      end += commonEnd(x, y, x.length);
      break;
    }
    end = reach;
  }
  return { from: start, to: a.length - end, insert: b.sliceString(start, b.length - end) };
}

/** `text` with `change` made; null when the change does not fit it. */
export function applyTextChange(text: string, change: TextChange): string | null {
  const { from, to, insert } = change;
  if (!(Number.isInteger(from) && Number.isInteger(to) && from >= 0 && from <= to && to <= text.length)) return null;
  if (typeof insert !== "string") return null;
  return text.slice(0, from) + insert + text.slice(to);
}
