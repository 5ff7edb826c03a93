// Whether a text still holds a mark after an edit, known from whether it held it before and
// the few characters around the edit: only text reaching into the edit can make or break one.
import type { TextChange } from "./preview-messages";

/** Reads characters `from`..`to` of one version of the text (clipped to it). */
export type TextSlice = (from: number, to: number) => string;

export function holdsMarkAfterChange(
  mark: string,
  heldBefore: boolean,
  before: TextSlice,
  after: TextSlice,
  { from, to, insert }: TextChange,
  /** Searches the whole new text, when the edit may have broken the only marks. */
  searchAfter: () => boolean,
): boolean {
  const reach = mark.length - 1;
  const start = Math.max(0, from - reach);
  if (after(start, from + insert.length + reach).includes(mark)) return true;
  if (!heldBefore) return false;
  return before(start, to + reach).includes(mark) ? searchAfter() : true;
}
