// The budget's measure of a text (its UTF-8 length, whether it embeds a figure) followed
// through the text's edits: an edit costs its own length, not the text's.
import { EMBEDDED_MARK, utf8Length, type TextMeasure } from "../../shared/conversion-budget";
import { holdsMarkAfterChange } from "./mark-after-change";
import type { TextChange } from "./preview-messages";

export class TextMeasurer {
  private last: { text: string; measure: TextMeasure } | null = null;

  /** The measure of `text`; `change` says how it came from the text measured last, when it did. */
  measure(text: string, change?: TextChange): TextMeasure {
    const old = this.last;
    const measure = old && change ? measureEdit(old.text, old.measure, text, change) : measureWhole(text);
    this.last = { text, measure };
    return measure;
  }
}

function measureWhole(text: string): TextMeasure {
  return { bytes: utf8Length(text), embedded: text.includes(EMBEDDED_MARK) };
}

function measureEdit(old: string, before: TextMeasure, text: string, { from, to, insert }: TextChange): TextMeasure {
  // One unit more on each side: a surrogate pair may be made or broken at the edit's edges.
  const start = Math.max(0, from - 1);
  const bytes =
    before.bytes - utf8Length(old.slice(start, to + 1)) + utf8Length(text.slice(start, from + insert.length + 1));
  const slice = (of: string) => (start: number, end: number) => of.slice(start, end);
  const embedded = holdsMarkAfterChange(EMBEDDED_MARK, before.embedded, slice(old), slice(text), { from, to, insert }, () =>
    text.includes(EMBEDDED_MARK),
  );
  return { bytes, embedded };
}
