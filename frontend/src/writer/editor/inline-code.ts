// The grammar's code span rule, linear in its inline section.
//
// The library's rule reads from a backtick run to the section's end whenever no later run of the
// same length closes it, so a paragraph holding runs of many lengths (`, ``, ```…) is read once for
// each of them. Here the section's backtick runs are listed once, by length, and an opening run
// looks up the first later run of its length; the result is the library's.
import type { InlineContext, MarkdownConfig } from "@lezer/markdown";
import { countBelow } from "../../shared/count-below";

const BACKTICK = 96;

/** Per inline section: the starts of its backtick runs, ascending, by run length. */
const runStarts = new WeakMap<InlineContext, Map<number, number[]>>();

function runsOf(cx: InlineContext): Map<number, number[]> {
  let runs = runStarts.get(cx);
  if (runs) return runs;
  runs = new Map();
  const { text, offset } = cx;
  for (let from = text.indexOf("`"); from >= 0;) {
    let to = from + 1;
    while (text.charCodeAt(to) === BACKTICK) to++;
    const starts = runs.get(to - from);
    if (starts) starts.push(from + offset);
    else runs.set(to - from, [from + offset]);
    from = text.indexOf("`", to);
  }
  runStarts.set(cx, runs);
  return runs;
}

function inlineCode(cx: InlineContext, next: number, start: number): number {
  if (next !== BACKTICK || (start && cx.char(start - 1) === BACKTICK)) return -1;
  let end = start + 1;
  while (cx.char(end) === BACKTICK) end++;
  const size = end - start;
  const starts = runsOf(cx).get(size) ?? [];
  const close = starts[countBelow(starts, start, true)];
  if (close === undefined) return -1;
  return cx.addElement(cx.elt("InlineCode", start, close + size, [cx.elt("CodeMark", start, end), cx.elt("CodeMark", close, close + size)]));
}

/** Puts the linear rule in place of the library's, under the same name and at the same place. */
export const linearInlineCode: MarkdownConfig = { parseInline: [{ name: "InlineCode", parse: inlineCode }] };
