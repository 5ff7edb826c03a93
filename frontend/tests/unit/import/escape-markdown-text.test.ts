import { expect, test } from "vitest";
import { escapeMarkdownText } from "../../../src/import/escape-markdown-text";

const NBSP = "\u00a0";

test.each([
  ["a list number", "1. item", "1\\. item"],
  ["a list number with a parenthesis after spaces", "  12) x", "  12\\) x"],
  ["a list number alone on its line", "3.", "3\\."],
  ["a number inside a line", "version 1. two", "version 1. two"],
  ["a heading", "# Title", "\\# Title"],
  ["an empty heading", "##", "\\##"],
  ["seven number signs", "####### word", "####### word"],
  ["bullets", "- a\n+ b\n* c\n-", "\\- a\n\\+ b\n\\* c\n\\-"],
  ["a rule with its blank lines kept", "---\n\n\nword", "\\---\n\n\nword"],
  ["heading underlines of any length", "a\n=\nb\n--  ", "a\n\\=\nb\n\\--  "],
  ["a spaced rule", "- - -", "\\- - -"],
  ["emphasis, code and brackets", "a_b *c* `d` [e](f) {g} <h> |i|", "a\\_b \\*c\\* \\`d\\` \\[e\\](f) \\{g\\} \\<h\\> \\|i\\|"],
  ["a backslash", "C:\\dir\\", "C:\\\\dir\\\\"],
  ["a tilde fence", "~~~\ncode\n~~~", "\\~\\~\\~\ncode\n\\~\\~\\~"],
  ["dollar signs", "$USER$HOME", "\\$USER\\$HOME"],
  ["an entity", "&amp; &#35;", "\\&amp; \\&#35;"],
  ["a web address", "see https://h.test/a_b", "see https\\://h.test/a\\_b"],
  ["a quote marker", "> said", "\\> said"],
  ["line endings of every kind", "1. a\r\n# b\r- c", "1\\. a\r\n\\# b\r\\- c"],
  ["CJK and other text", "中文。(x) 'y' \"z\" !", "中文。(x) 'y' \"z\" !"],
])("%s", (_, text, escaped) => {
  expect(escapeMarkdownText(text)).toBe(escaped);
});

test.each([
  ["a first line indented by four spaces", "    code", `${NBSP.repeat(4)}code`],
  ["an indented line after a blank line", "a\n\n  \tb", `a\n\n${NBSP.repeat(4)}b`],
  ["a tab", "\tx", `${NBSP.repeat(4)}x`],
  ["a line continuing a paragraph", "a\n    b", "a\n    b"],
  ["three spaces", "   x", "   x"],
  ["a blank line of spaces", "a\n      \nb", "a\n      \nb"],
])("indentation: %s", (_, text, escaped) => {
  expect(escapeMarkdownText(text)).toBe(escaped);
});
