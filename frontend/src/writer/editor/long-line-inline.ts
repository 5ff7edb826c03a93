// Inline marks are left unread in a block that holds a very long line.
//
// The grammar reads all of a block's inline text again on each edit, and an edit inside a line is
// never re-read on its own lines (see inline-window-edit), so each key typed in a line of a million
// characters re-read the whole line, a quarter of a second each. Such a block shows as plain text;
// the text itself is untouched.
import type { MarkdownParser } from "@lezer/markdown";

/** Lines longer than this, in UTF-16 code units, leave their block's inline marks unread. */
export const LONG_LINE = 65_536;

export function hasLongLine(text: string): boolean {
  if (text.length <= LONG_LINE) return false;
  for (let start = 0; ;) {
    const end = text.indexOf("\n", start);
    if ((end < 0 ? text.length : end) - start > LONG_LINE) return true;
    if (end < 0) return false;
    start = end + 1;
  }
}

/** `parser`, whose inline reading answers no marks for a text that holds a long line. */
export function withoutInlineInLongLines(parser: MarkdownParser): MarkdownParser {
  const parseInline = parser.parseInline.bind(parser);
  parser.parseInline = (text, offset) => (hasLongLine(text) ? [] : parseInline(text, offset));
  return parser;
}
