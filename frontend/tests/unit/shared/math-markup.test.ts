import { describe, expect, test } from "vitest";
import type Token from "markdown-it/lib/token.mjs";
import { createMarkdown } from "../../../src/shared/markdown-factory";

const md = createMarkdown({ math: true });

function flatten(tokens: Token[]): Token[] {
  return tokens.flatMap((t) => [t, ...flatten(t.children ?? [])]);
}

function inlineFormulas(source: string): string[] {
  return flatten(md.parse(source, {})).filter((t) => t.type === "math_inline").map((t) => t.content);
}

function displayFormulas(source: string): { content: string; map: [number, number] | null }[] {
  return md
    .parse(source, {})
    .filter((t) => t.type === "math_block")
    .map((t) => ({ content: t.content, map: t.map }));
}

describe("inline formulas", () => {
  test.each([
    ["$x$", ["x"]],
    ["$ x$", []],
    ["$x $", []],
    ["costs $5 and later $6", []],
    ["$x$2", []],
    ["$x$ 2", ["x"]],
    ["a $$ b", []],
    ["a $$x$$ b", []],
    ["$a$$b$", ["a", "b"]],
    ["\\$$x$", ["x"]],
    ["$x\nhere$", []],
    ["\\$x$", []],
    ["$a\\$b$", ["a\\$b"]],
    ["$x$$", ["x"]],
    ["# Title $t$", ["t"]],
    ["| a | $b$ |\n|---|---|\n| $c$ | d |", ["b", "c"]],
    ["- item $i$", ["i"]],
    ["*$e$*", ["e"]],
    ["$" + "x".repeat(4095) + "$", ["x".repeat(4095)]],
    ["$" + "x".repeat(4096) + "$", []],
  ])("%j", (source, expected) => {
    expect(inlineFormulas(source)).toEqual(expected);
  });

  test("a formula that does not match leaves its dollar signs as text", () => {
    expect(md.renderInline("$ x$ and $y$2")).toBe("$ x$ and $y$2");
  });

  test("a later dollar sign still opens after a long run without a closer", () => {
    const source = "$" + "y".repeat(5000) + " $z$";
    expect(inlineFormulas(source)).toEqual(["z"]);
  });
});

describe("display formulas", () => {
  test.each([
    ["$$x$$", [{ content: "x", map: [0, 1] }]],
    ["$$ x $$", [{ content: "x", map: [0, 1] }]],
    ["$$\nx\n$$", [{ content: "x", map: [0, 3] }]],
    ["$$ a\nb\n  $$  ", [{ content: "a\nb", map: [0, 3] }]],
    ["$$$$", [{ content: "", map: [0, 1] }]],
    ["$$$\nx\n$$", [{ content: "$\nx", map: [0, 3] }]],
    ["$$\nx", []],
    ["para\n$$\nx\n$$", [{ content: "x", map: [1, 4] }]],
    ["> $$\n> x\n> $$", [{ content: "x", map: [0, 3] }]],
    ["> $$ a\n> b\n> $$\n$$", [{ content: "a\nb", map: [0, 3] }]],
    ["- item\n\n  $$\n  b\n  $$", [{ content: "b", map: [2, 5] }]],
    // Indented four or more it is code, also where code cannot interrupt a paragraph.
    ["    $$\n    x\n    $$", []],
    ["para\n    $$x$$", []],
    ["$$\nx\n    $$", []],
    // A line outdented from the list item ends the search, as it ends a fence there.
    ["- item\n\n  $$\n  x\nout\n  $$", []],
    ["$$" + "x".repeat(16384) + "$$", [{ content: "x".repeat(16384), map: [0, 1] }]],
    ["$$" + "x".repeat(16385) + "$$", []],
    // The content is the opening line's rest, a line break and the lines before the closer.
    [`$$\n${"x".repeat(16383)}\n$$`, [{ content: "x".repeat(16383), map: [0, 3] }]],
    [`$$\n${"x".repeat(16384)}\n$$`, []],
    // A line of TeX ending in "$$" closes too: its TeX up to the "$$" ends the content.
    ["$$x^2 + y^2\n= z^2$$", [{ content: "x^2 + y^2\n= z^2", map: [0, 2] }]],
    ["$$\\begin{eqnarray}\na &=& b\n\\end{eqnarray}$$  ", [{ content: "\\begin{eqnarray}\na &=& b\n\\end{eqnarray}", map: [0, 3] }]],
    ["para\n$$ a\n\n b$$\nmore", [{ content: "a\n\n b", map: [1, 4] }]],
    ["> $$ a\n> b$$", [{ content: "a\nb", map: [0, 2] }]],
    ["- item\n\n  $$ a\n    b$$", [{ content: "a\n  b", map: [2, 4] }]],
    ["$$\n    x$$", [{ content: "x", map: [0, 2] }]],
    ["$$\nx \\\\$$", [{ content: "x \\\\", map: [0, 2] }]],
    // An escaped dollar sign is TeX, not the end of it.
    ["$$\nx \\$$", []],
    // A line that opens with "$$" is a formula of its own, never the end of another.
    ["$$\na\n$$x$$", [{ content: "x", map: [2, 3] }]],
    [`$$\n${"x".repeat(16383)}$$`, [{ content: "x".repeat(16383), map: [0, 2] }]],
    [`$$\n${"x".repeat(16384)}$$`, []],
  ])("%j", (source, expected) => {
    expect(displayFormulas(source)).toEqual(expected);
  });

  test("an unclosed opener is an ordinary paragraph", () => {
    expect(md.render("$$\nx")).toBe("<p>$$\nx</p>\n");
  });

  test("a display formula ends the paragraph before it and the paragraph goes on after", () => {
    const types = md.parse("text\n$$\nx\n$$\nmore", {}).map((t) => t.type);
    expect(types).toEqual([
      "paragraph_open", "inline", "paragraph_close", "math_block", "paragraph_open", "inline", "paragraph_close",
    ]);
  });
});

describe("unclosed openers", () => {
  // 10,000 openers that never close: each must not rescan to the end of the document.
  const lines = Array.from({ length: 10_000 }, () => "$$ a");

  test.each([
    ["one paragraph", lines.join("\n")],
    ["separate paragraphs", lines.join("\n\n")],
    ["a list item each", lines.map((l) => `- ${l}`).join("\n")],
    ["quoted", lines.map((l) => `> ${l}`).join("\n")],
  ])("%s stay text, every opener kept", (_, source) => {
    // How long these take is measured by bench/math-markup.
    const tokens = md.parse(source, {});
    expect(tokens.some((t) => t.type === "math_block")).toBe(false);
    const openers = tokens.filter((t) => t.type === "inline").map((t) => t.content.match(/\$\$ a/g)?.length ?? 0);
    expect(openers.reduce((sum, n) => sum + n, 0)).toBe(10_000);
  });

  test("the closing line is still found by the first opener whose content fits", () => {
    // Opener k holds " a" and then the lines k + 1 to 9,999 ("$$ a" each) before the closer:
    // 2 + 5 × (9,999 − k) characters, which first fits 16,384 at k = 6,723 (trimmed: one less).
    const formulas = displayFormulas([...lines, "$$"].join("\n"));
    expect(formulas).toHaveLength(1);
    expect(formulas[0]!.map).toEqual([6723, 10_001]);
    expect(formulas[0]!.content.length).toBe(1 + 5 * (9999 - 6723));
  });
});

describe("the shared closing-line scan", () => {
  // Without its tokenize wrapper the plugin scans afresh for every opener: the plain form
  // that sharing one scan per block context must agree with.
  const fresh = createMarkdown({ math: true });
  delete (fresh.block as { tokenize?: unknown }).tokenize;

  const pieces = ["$$", "$$ a", "$$x$$", "  $$", "    $$", "> $$", "> $$ b", ">", "- $$", "- x", "  x", "x", "", "1. $$", "   $$", "> - $$", ">   $$", "x$$", "> b$$", "  y$$", "    z$$", "\\$$"];
  const summary = (parser: typeof md, source: string) =>
    parser.parse(source, {}).map((t) => `${t.type}:${t.map?.join("-") ?? ""}:${t.content}`);

  test.each(["$$ a\n> $$\n> $$", "- $$ a\n  x\n\n  $$\n$$", "$$ a\n- $$\n  $$\n$$"])("%j", (source) => {
    expect(summary(md, source)).toEqual(summary(fresh, source));
  });

  test("gives the tokens of a fresh scan for every opener", () => {
    let seed = 7;
    const random = () => {
      seed = (seed + 0x6d2b79f5) | 0;
      let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    for (let round = 0; round < 3000; round++) {
      const lines = Array.from({ length: 2 + Math.floor(random() * 12) }, () => pieces[Math.floor(random() * pieces.length)]!);
      const source = lines.join("\n");
      expect(summary(md, source), source).toEqual(summary(fresh, source));
    }
  });
});
