// The grammar's rule for HTML inside a paragraph, linear in its inline section.
//
// A comment, processing instruction, declaration or CDATA section runs to its closing string, and
// the library's rule searches for it anew from every "<!--", "<?", "<!X" or "<![CDATA[", to the
// section's end when there is none: a line of 15,000 "<!--" took half a second. Here the last search
// for each closing string is kept for its inline section, and a later one inside what it read
// answers from it. Links and tags are read by the library's own expressions; the result is its.
import type { InlineContext, MarkdownConfig } from "@lezer/markdown";

const LESS_THAN = 60;
const AUTOLINK = /^(?:[a-z][-\w+.]+:[^\s>]+|[a-z\d.!#$%&'*+/=?^_`{|}~-]+@[a-z\d](?:[a-z\d-]{0,61}[a-z\d])?(?:\.[a-z\d](?:[a-z\d-]{0,61}[a-z\d])?)*)>/i;
const TAG = /^(?:\/[a-zA-Z][\w-]*\s*>|[a-zA-Z][\w-]*(\s+[a-zA-Z:_][\w-.:]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*\/?>)/;

/** Forms closed by the first closing string found from `searchFrom` characters after the "<".
 * A comment searches from its "--", since "<!-->" and "<!--->" are whole comments too. */
const CLOSED_BY_STRING = [
  { opens: /^!--/, searchFrom: 2, close: "-->", type: "Comment" },
  { opens: /^\?/, searchFrom: 2, close: "?>", type: "ProcessingInstruction" },
  { opens: /^![A-Z]/, searchFrom: 3, close: ">", type: "HTMLTag" },
  { opens: /^!\[CDATA\[/, searchFrom: 9, close: "]]>", type: "HTMLTag" },
];

/** Per inline section and closing string: where the last search began and what it found (-1: none). */
const lastSearch = new WeakMap<InlineContext, Map<string, { from: number; at: number }>>();

/** The position of the first `close` at or after `from` in the section, or -1. */
function nextClose(cx: InlineContext, close: string, from: number): number {
  let searches = lastSearch.get(cx);
  if (!searches) lastSearch.set(cx, (searches = new Map()));
  const known = searches.get(close);
  if (known && from >= known.from && (known.at < 0 || from <= known.at)) return known.at;
  const found = cx.text.indexOf(close, from - cx.offset);
  const at = found < 0 ? -1 : found + cx.offset;
  searches.set(close, { from, at });
  return at;
}

function htmlTag(cx: InlineContext, next: number, start: number): number {
  if (next !== LESS_THAN || start === cx.end - 1) return -1;
  const after = cx.slice(start + 1, cx.end);
  const url = AUTOLINK.exec(after);
  if (url) {
    const end = start + 1 + url[0].length;
    return cx.addElement(cx.elt("Autolink", start, end, [
      cx.elt("LinkMark", start, start + 1), cx.elt("URL", start + 1, end - 1), cx.elt("LinkMark", end - 1, end),
    ]));
  }
  const form = CLOSED_BY_STRING.find(({ opens }) => opens.test(after));
  if (form) {
    const at = nextClose(cx, form.close, start + form.searchFrom);
    return at < 0 ? -1 : cx.addElement(cx.elt(form.type, start, at + form.close.length));
  }
  const tag = TAG.exec(after);
  return tag ? cx.addElement(cx.elt("HTMLTag", start, start + 1 + tag[0].length)) : -1;
}

/** Puts the linear rule in place of the library's, under the same name and at the same place. */
export const linearHtmlTag: MarkdownConfig = { parseInline: [{ name: "HTMLTag", parse: htmlTag }] };
