// Plain text made literal for Markdown: every character that could start markup gets a
// backslash, so the text reads back as the same characters and nothing else.

// Inline markup: code, emphasis, strike-through, formulas, links, autolinks, tables, entities.
const INLINE_ACTIVE = /[\\`*_{}[\]<>|~$&]/g;
// A web address is found in the source before escapes are read, so it would keep their
// backslashes: with its "://" escaped it is found in the finished text instead.
const ADDRESS_SEPARATOR = /:(?=\/\/)/g;
// A list number: "1." or "1)" before white space or the line's end.
const LIST_NUMBER = /^([ \t]*\d+)([.)])(?=\s|$)/gm;
// A heading of one to six number signs, or a bullet, before white space or the line's end.
const HEADING_OR_BULLET = /^([ \t]*)(#{1,6}|[+-])(?=\s|$)/gm;
// A line of only minus or equals signs: a heading underline or a rule.
const UNDERLINE = /^([ \t]*)(-+|=+)(?=[ \t]*$)/gm;

const LINE = /(\r\n|\r|\n)/;
const INDENT = /^[ \t]*/;
const NO_BREAK_SPACE = "\u00a0";
const TAB_STOP = 4;

/**
 * A paragraph's first line indented by four columns or more would be code: its indentation
 * becomes as many no-break spaces, which keep the look but start no code block.
 */
function keepIndentedLinesText(text: string): string {
  const parts = text.split(LINE);
  let afterBlank = true;
  for (let i = 0; i < parts.length; i += 2) {
    const line = parts[i]!;
    const indent = INDENT.exec(line)![0];
    const blank = indent.length === line.length;
    if (!blank && afterBlank) {
      let columns = 0;
      for (const c of indent) columns = c === "\t" ? columns + TAB_STOP - (columns % TAB_STOP) : columns + 1;
      if (columns >= TAB_STOP) parts[i] = NO_BREAK_SPACE.repeat(columns) + line.slice(indent.length);
    }
    afterBlank = blank;
  }
  return parts.join("");
}

/** The characters that start markup anywhere in a line, each made literal. */
export function escapeInlineText(text: string): string {
  return text.replace(INLINE_ACTIVE, "\\$&").replace(ADDRESS_SEPARATOR, "\\:");
}

/**
 * What only a line's start makes markup (list markers, headings, rules, indented code),
 * made literal in text whose characters are already escaped or are markup of our own.
 */
export function escapeLineStarts(text: string): string {
  return keepIndentedLinesText(text.replace(LIST_NUMBER, "$1\\$2").replace(HEADING_OR_BULLET, "$1\\$2").replace(UNDERLINE, "$1\\$2"));
}

export function escapeMarkdownText(text: string): string {
  return escapeLineStarts(escapeInlineText(text));
}
