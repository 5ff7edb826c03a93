import { describe, expect, test } from "vitest";
import { commonmarkLanguage } from "@codemirror/lang-markdown";
import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import type { MarkdownParser } from "@lezer/markdown";
import { linearHardBreak } from "../../../../src/writer/editor/hard-break";
import { hasLongLine, LONG_LINE } from "../../../../src/writer/editor/long-line-inline";
import { wrappingUnlessLongLine } from "../../../../src/writer/editor/long-line-wrapping";
import { markdownLanguageSupport } from "../../../../src/writer/editor/markdown-language";

const library = commonmarkLanguage.parser as MarkdownParser;
const linear = library.configure(linearHardBreak);

describe("the linear hard-break rule", () => {
  test.each([
    ["two blanks before a line break", "a  \nb"],
    ["one blank is no break", "a \nb"],
    ["a backslash break", "a\\\nb"],
    ["blank runs inside the line, then a break", "a     b   c  \nd"],
    ["blanks at the paragraph's end", "a   "],
    ["runs in a heading and a list item", "# a   b  \n\n- x    y  \n  z"],
    ["blanks inside a code span and emphasis", "`a   b`  \n*c    d*  \ne"],
    ["a break after a run that follows another run", "a    b    \nc"],
  ])("%s: the library's tree", (_name, text) => {
    expect(linear.parse(text).toString()).toBe(library.parse(text).toString());
  });

  test("a line of 300,000 blanks between words is read (the library's rule reads n²/2 characters there)", () => {
    const text = `alpha${" ".repeat(300_000)}omega  \nend`;
    const breaks: number[][] = [];
    linear.parse(text).iterate({ enter: (node) => { if (node.name === "HardBreak") breaks.push([node.from, node.to]); } });
    expect(breaks).toEqual([[300_010, 300_013]]);
  });
});

describe("inline marks of a block with a long line", () => {
  test.each([
    ["short text", "a".repeat(100), false],
    ["a line of exactly the limit", "a".repeat(LONG_LINE), false],
    ["a line one longer", "a".repeat(LONG_LINE + 1), true],
    ["many lines, none long", "a\n".repeat(LONG_LINE), false],
    ["a long last line after short ones", `a\nb\n${"c".repeat(LONG_LINE + 1)}`, true],
  ])("%s", (_name, text, long) => {
    expect(hasLongLine(text)).toBe(long);
  });

  test("the editor's grammar leaves them unread there and reads them in the other blocks", () => {
    const doc = `*a* ${"x".repeat(LONG_LINE)} **b**\n\n*c*\n`;
    const state = EditorState.create({ doc, extensions: markdownLanguageSupport() });
    const names: string[] = [];
    ensureSyntaxTree(state, doc.length, 60_000)!.iterate({ enter: (node) => { names.push(`${node.name}@${node.from}`); } });
    const second = doc.indexOf("*c*");
    expect(names).toEqual(["Document@0", "Paragraph@0", "Paragraph@" + second, "Emphasis@" + second, "EmphasisMark@" + second, "EmphasisMark@" + (second + 2)]);
  });
});

describe("line wrapping", () => {
  const wraps = (state: EditorState) =>
    state.facet(EditorView.contentAttributes).some((attrs) => typeof attrs === "object" && attrs.class === "cm-lineWrapping");
  const long = "x".repeat(LONG_LINE + 1);
  const half = "y".repeat(LONG_LINE / 2 + 1);

  test.each<[string, string, (state: EditorState) => EditorState, boolean]>([
    ["a document of short lines wraps", "a\nb", (s) => s, true],
    ["a document with a long line does not", `a\n${long}\nb`, (s) => s, false],
    ["typing elsewhere keeps it so", `a\n${long}\nb`, (s) => s.update({ changes: { from: 0, insert: "z" } }).state, false],
    ["a pasted long line stops the wrapping", "a\nb", (s) => s.update({ changes: { from: 1, insert: long } }).state, false],
    ["joining two lines into a long one stops it", `${half}\n${half}`, (s) => s.update({ changes: { from: half.length, to: half.length + 1 } }).state, false],
    ["cutting the long line short wraps again", `a\n${long}\nb`, (s) => s.update({ changes: { from: 2, to: 10 } }).state, true],
    ["deleting it wraps again", `a\n${long}\nb`, (s) => s.update({ changes: { from: 1, to: long.length + 2 } }).state, true],
    ["cutting one of two long lines short keeps it off", `${long}\n${long}`, (s) => s.update({ changes: { from: 0, to: 10 } }).state, false],
  ])("%s", (_name, doc, edit, wrapped) => {
    expect(wraps(edit(EditorState.create({ doc, extensions: wrappingUnlessLongLine() })))).toBe(wrapped);
  });
});
