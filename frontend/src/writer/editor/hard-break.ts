// The grammar's hard-break rule, linear in a run of blanks.
//
// The library's rule, tried at every blank, reads the rest of the run to see whether a line break
// ends it, so a run of n blanks costs n²/2 reads: a line of 100,000 blanks froze the page for
// seconds and one of a million never came back. Here the end of the last run read is kept for its
// inline section, and a blank inside that run answers from it; the result is the library's.
import type { InlineContext, MarkdownConfig } from "@lezer/markdown";

const SPACE = 32;
const NEWLINE = 10;
const BACKSLASH = 92;

/** Per inline section: the run of blanks read last, from its first blank to the character after it. */
const lastRun = new WeakMap<InlineContext, { from: number; to: number }>();

function runEnd(cx: InlineContext, start: number): number {
  const known = lastRun.get(cx);
  if (known && start > known.from && start < known.to) return known.to;
  let end = start + 1;
  while (cx.char(end) === SPACE) end++;
  lastRun.set(cx, { from: start, to: end });
  return end;
}

function hardBreak(cx: InlineContext, next: number, start: number): number {
  if (next === BACKSLASH && cx.char(start + 1) === NEWLINE) return cx.addElement(cx.elt("HardBreak", start, start + 2));
  if (next !== SPACE) return -1;
  const end = runEnd(cx, start);
  return cx.char(end) === NEWLINE && end >= start + 2 ? cx.addElement(cx.elt("HardBreak", start, end + 1)) : -1;
}

/** Puts the linear rule in place of the library's, under the same name and at the same place. */
export const linearHardBreak: MarkdownConfig = { parseInline: [{ name: "HardBreak", parse: hardBreak }] };
