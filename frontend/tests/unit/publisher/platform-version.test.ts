import { describe, expect, test } from "vitest";
import { buildPlatformVersion, checkPlatformVersion } from "../../../src/publisher/platform-version";
import { markdownPlainText } from "../../../src/publisher/plain-text";

describe("plain text of Markdown", () => {
  test.each([
    ["bullets", "- a\n- b", "• a\n• b"],
    ["an ordered list keeps its start", "3. a\n4. b", "3. a\n4. b"],
    ["an ordered list from 0 counts from 1", "0. a\n1. b", "1. a\n2. b"],
    ["nested lists indent by two spaces per level", "- a\n  1. b\n  2. c\n- d", "• a\n  1. b\n  2. c\n• d"],
    ["a link keeps its address after its text", "Read [site](https://a.example/x) now", "Read site (https://a.example/x) now"],
    ["an image gives its alternative text", "![a chart](c.png)", "a chart"],
    ["a table row is cells with tabs", "| a | b |\n|---|---|\n| 1 | 2 |", "a\tb\t\n1\t2"],
    ["headings, emphasis and quotes lose their marks", "# Title\n\n> *quoted* `code`", "Title\nquoted code"],
    ["code blocks stay as they are", "```\nx  = 1\n```", "x  = 1"],
    ["raw HTML stays text", "<b>bold</b>", "<b>bold</b>"],
    ["line breaks inside a paragraph stay", "one\ntwo", "one\ntwo"],
  ])("%s", (_, markdown, expected) => {
    expect(markdownPlainText(markdown).trim()).toBe(expected);
  });

  test("a text over the conversion budget fails with the budget's sentence", () => {
    expect(() => markdownPlainText("a".repeat(1_048_577))).toThrow("Conversion supports up to 1 MiB of text plus 6 MiB of embedded figures.");
  });
});

describe("version checks", () => {
  test("length is counted in code points against the platform's advisory limit", () => {
    const x = checkPlatformVersion("x", "😀".repeat(300));
    expect(x).toMatchObject({ count: 300, limit: 280 });
    expect(x.warnings).toEqual([
      "This version exceeds the 280-character check for a standard X post. Shorten it or choose the platform article editor. Account-specific limits can differ.",
    ]);
    expect(checkPlatformVersion("linkedin", "a".repeat(3001)).warnings[0]).toContain("standard linkedin post.");
    expect(checkPlatformVersion("linkedin", "a".repeat(3000)).warnings).toEqual([]);
    expect(checkPlatformVersion("medium", "a".repeat(9000))).toMatchObject({ limit: undefined, warnings: [] });
  });

  test("images in the source, math and tables each warn once", () => {
    const warnings = (platform: "x" | "medium", text: string, source?: string) => checkPlatformVersion(platform, text, source).warnings;
    expect(warnings("medium", "plain", "![i](i.png)")).toEqual(["Upload images in the platform editor and check their placement."]);
    expect(warnings("medium", "costs $x$ and $y$")).toEqual(["Check math in the destination; notation is not converted to platform equations."]);
    expect(warnings("medium", "  $$\nx\n$$")).toHaveLength(1);
    expect(warnings("medium", "$5\n$6")).toEqual([]);
    expect(warnings("x", "  | a | b |  ")).toEqual(["Check tables in the destination. This text handoff does not preserve table layout."]);
    expect(warnings("x", "||")).toEqual([]);
    expect(warnings("medium", "| a | b |")).toEqual([]);
  });
});

describe("building a version", () => {
  test("the article template keeps Markdown for article platforms and plain text elsewhere", () => {
    expect(buildPlatformVersion("medium", "article", "T", "**bold**", "", "").content).toBe("# T\n\n**bold**");
    expect(buildPlatformVersion("linkedin", "article", "T", "**bold**\n\n- a", "", "").content).toBe("T\n\nbold\n• a");
  });

  test("short templates join title, introduction and link, leaving out the empty ones", () => {
    expect(buildPlatformVersion("x", "teaser", "", "body", "  Intro  ", "").content).toBe("Intro");
    expect(buildPlatformVersion("x", "discussion", "T", "body", "Why?", "HTTPS://a.example/p").content).toBe("T\n\nWhy?\n\nHTTPS://a.example/p");
  });

  test.each([
    ["an http link", "article", "Intro", "http://a.example/p", "Use an HTTPS article link."],
    ["a scheme with nothing after it", "article", "Intro", "https://", "Use an HTTPS article link."],
    ["a short version without introduction", "teaser", " ", "", "Write the introduction or discussion question before generating this version."],
  ] as const)("%s fails", (_, template, introduction, link, sentence) => {
    expect(() => buildPlatformVersion("x", template, "T", "body", introduction, link)).toThrow(sentence);
  });

  test("the checks look at the source Markdown too", () => {
    const built = buildPlatformVersion("x", "teaser", "T", "![i](i.png)", "Look", "");
    expect(built).toMatchObject({ count: 7, limit: 280, warnings: ["Upload images in the platform editor and check their placement."] });
  });
});
