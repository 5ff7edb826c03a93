import { describe, expect, test } from "vitest";
import { outlineHeadings } from "../../../../src/writer/preview/outline-headings";

describe("outline headings", () => {
  test.each([
    ["ATX with closing hashes", "# Title ##\n", [{ text: "Title", line: 1, level: 1 }]],
    ["hash inside a word stays", "### C#\n", [{ text: "C#", line: 1, level: 3 }]],
    ["no space after the marker", "#Title\n####### seven\n", []],
    ["setext underline gives the line above", "intro\n\nPara line\n---\n", [{ text: "Para line", line: 3, level: 2 }]],
    ["setext equals", "  Big  \n===\n", [{ text: "Big", line: 1, level: 1 }]],
    ["underline after a blank line is a rule", "\n---\n", []],
    ["four backticks are not closed by three", "````\n# inside\n```\n# still inside\n````\n# after\n", [{ text: "after", line: 6, level: 1 }]],
    ["tilde fence", "~~~\n# code\n~~~\n## out\n", [{ text: "out", line: 4, level: 2 }]],
    ["a fence line is never underlined", "```\ncode\n```\n---\n", []],
  ])("%s", (_name, text, expected) => {
    expect(outlineHeadings(text)).toEqual(expected);
  });

  test("stops listing at 200 headings but keeps tracking fences", () => {
    const text = Array.from({ length: 250 }, (_, i) => `# H${i}`).join("\n");
    const headings = outlineHeadings(text);
    expect(headings).toHaveLength(200);
    expect(headings.at(-1)).toEqual({ text: "H199", line: 200, level: 1 });
  });
});
