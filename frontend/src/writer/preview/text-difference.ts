// Where two versions of a long text differ, found by comparing slices natively before
// stepping through characters, so that finding a one-letter edit in a megabyte is quick.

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
