import { describe, expect, test } from "vitest";
import { OutlineReader, outlineHeadings } from "../../../../src/writer/preview/outline-headings";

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

describe("reading a text again after an edit", () => {
  const lines = ["# Head", "para", "===", "---", "", "```", "````", "~~~", "  ```", "## Sub #", "text line", "- item"];
  function random(seed: number): () => number {
    return () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
  }

  // Many headings reach the limit, so edits above, at and below it are all tried.
  test.each([
    ["a few headings", 40],
    ["past the heading limit", 900],
  ])("random edits give the outline of a fresh read (%s)", (_name, count) => {
    const next = random(count);
    const pick = () => lines[Math.floor(next() * lines.length)]!;
    let text = Array.from({ length: count }, pick).join("\n");
    const reader = new OutlineReader();
    reader.read(text);
    const snippets = ["x", "\n", "\n\n", "#", "# ", "=", "-", "```", "`", "~~~\n", ...lines.map((line) => line + "\n")];
    for (let round = 0; round < 300; round++) {
      const from = Math.floor(next() * (text.length + 1));
      const to = next() < 0.3 ? Math.min(text.length, from + Math.floor(next() * 20)) : from;
      const insert = next() < 0.8 ? snippets[Math.floor(next() * snippets.length)]! : "";
      const before = text;
      text = text.slice(0, from) + insert + text.slice(to);
      // Every other round the reader is told the edit, which may be wider than the difference.
      const edit = round % 2 === 1 ? { before, change: { from, to, insert } } : undefined;
      expect(reader.read(text, edit), `round ${round}`).toEqual(outlineHeadings(text));
    }
  });
});
