// Where two versions of a long text differ, found by comparing slices natively before
// stepping through characters, so that finding a one-letter edit in a megabyte is quick.
import type { TextChange } from "./preview-messages";

const STEP = 4096;

/** Length of the common start of `a` and `b`. */
export function firstDifference(a: string, b: string): number {
  const most = Math.min(a.length, b.length);
  let at = 0;
  while (at + STEP <= most && a.slice(at, at + STEP) === b.slice(at, at + STEP)) at += STEP;
  while (at < most && a.charCodeAt(at) === b.charCodeAt(at)) at++;
  return at;
}

/** Length of the common end of `a` and `b`, at most `limit`. */
export function commonEnd(a: string, b: string, limit: number): number {
  let length = 0;
  while (length + STEP <= limit && a.slice(a.length - length - STEP, a.length - length) === b.slice(b.length - length - STEP, b.length - length)) {
    length += STEP;
  }
  while (length < limit && a.charCodeAt(a.length - 1 - length) === b.charCodeAt(b.length - 1 - length)) length++;
  return length;
}

/** How a text came from the one before it, when the caller knows. */
export interface TextEdit {
  before: string;
  change: TextChange;
}

/**
 * The common start and end of `old` and `text`: from the edit when it was made to `old`
 * (a change that covers every difference, at most the text between), otherwise by comparing.
 */
export function differenceSpan(old: string, text: string, edit?: TextEdit): { start: number; end: number } {
  if (edit && edit.before === old) {
    const { from, to, insert } = edit.change;
    if (old.length - (to - from) + insert.length === text.length) return { start: from, end: old.length - to };
  }
  const start = firstDifference(old, text);
  return { start, end: commonEnd(old, text, Math.min(old.length, text.length) - start) };
}
