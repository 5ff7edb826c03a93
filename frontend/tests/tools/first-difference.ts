// Where two long texts or lists part, and what each holds there: a test's diff of a megabyte
// of blanks, or of twenty thousand words, says nothing.

type Sliceable<T> = ArrayLike<T> & { slice(start: number, end: number): unknown };

export function firstDifference<T>(found: Sliceable<T>, expected: Sliceable<T>): { at: number; found?: unknown; expected?: unknown } {
  const length = Math.max(found.length, expected.length);
  for (let at = 0; at < length; at++) {
    if (found[at] !== expected[at]) return { at, found: found.slice(at, at + 80), expected: expected.slice(at, at + 80) };
  }
  return { at: -1 };
}
