import { describe, expect, test } from "vitest";
import { CACHE_SIZE, MAX_FORMULAS, equationsIn, renderPreviewMath } from "../../../../src/writer/preview/math-preview";
import { formulaKey } from "../../../../src/writer/preview/formula-key";

describe("formulas of a text", () => {
  test("distinct by TeX and display, in order of first appearance", () => {
    expect(equationsIn("$a$ $b$ $a$\n\n$$a$$\n\n| $c$ |\n|---|\n")).toEqual([
      ["a", false],
      ["b", false],
      ["a", true],
      ["c", false],
    ]);
  });

  test("at most 128", () => {
    const text = Array.from({ length: 130 }, (_, i) => `$x_{${i}}$`).join(" ");
    const pairs = equationsIn(text);
    expect(pairs).toHaveLength(128);
    expect(pairs.at(-1)).toEqual(["x_{127}", false]);
  });
});

describe("preview mathematics", () => {
  test("renders sized, self-contained SVG that follows the text colour", () => {
    const map = renderPreviewMath("", [["x^2", false], ["\\begin{aligned}a&=b\\end{aligned}", true]]);
    const inline = map.get(formulaKey("x^2", false))!;
    expect(inline.svg.startsWith("<svg")).toBe(true);
    expect(inline.svg.endsWith("</svg>")).toBe(true);
    expect(inline.svg).toMatch(new RegExp(`width="${inline.width}px"`));
    expect(inline.svg).toMatch(new RegExp(`height="${inline.height}px"`));
    expect(inline.svg).toContain("currentColor");
    expect(inline.svg).not.toContain("<use");
    expect(map.get(formulaKey("\\begin{aligned}a&=b\\end{aligned}", true))).toBeDefined();
    expect(inline.verticalAlign).toBeLessThan(0);
  });

  test("links and ids that MathJax makes of its own are cleaned away; refused commands stay refused inside other commands", () => {
    const tex = "\\begin{align}a\\label{q}\\end{align}\\eqref{q}";
    const svg = renderPreviewMath("", [[tex, true]]).get(formulaKey(tex, true))!.svg;
    expect(svg).toMatch(/^<svg/);
    expect(svg).not.toMatch(/\s(?:href|xlink:href|style|id|class|on\w+)=/i);
    expect(renderPreviewMath("", [["\\frac{\\mmlToken{mi}[href=\"x\"]{a}}{2}", false]]).size).toBe(0);
  });

  test("glyphs outside the base font come from the bundled ranges", () => {
    const svg = renderPreviewMath("", [["\\text{Ωж}", false]]).get(formulaKey("\\text{Ωж}", false))!.svg;
    expect(svg).toContain("<path");
    expect(svg).not.toContain("<text");
  });

  test.each([
    ["an undefined command", "\\nosuchcommand"],
    ["an unbalanced brace", "\\frac{1"],
    ["\\def", "\\def\\a{1}\\a"],
    ["\\href", "\\href{https://e.test}{x}"],
    ["\\mmlToken with a link", '\\mmlToken{mi}[href="javascript:alert(1)"]{x}'],
    ["\\mmlToken with a style", '\\mmlToken{mi}[style="position:fixed"]{x}'],
    ["\\mmlToken with an id", '\\mmlToken{mi}[id="status"]{x}'],
    ["\\mmlToken with a class", '\\mmlToken{mi}[class="cm-content"]{x}'],
    ["\\mmlToken with a background", '\\mmlToken{mi}[background="url(https://e.test/)"]{x}'],
    ["\\class", "\\class{x}{y}"],
    ["\\cssId", "\\cssId{status}{y}"],
    ["\\style", "\\style{color:red}{y}"],
    ["\\bbox", "\\bbox[border:1px]{y}"],
    ["\\unicode", "\\unicode{x41}"],
    ["\\toggle", "\\toggle{a}{b}\\endtoggle"],
    ["\\newcommand", "\\newcommand{\\a}{1}"],
    ["a package outside base and ams", "\\ce{H2O}"],
    ["an overlong formula", "x".repeat(16_385)],
  ])("%s gets no entry", (_name, tex) => {
    expect(renderPreviewMath("", [[tex, false]]).size).toBe(0);
  });

  test("cache keeps the formulas of two full messages and evicts the least recently used", () => {
    const pairs = Array.from({ length: CACHE_SIZE + 1 }, (_, i): [string, boolean] => [`c_{${i}}`, i % 2 === 0]);
    const entry = (i: number) => renderPreviewMath("", [pairs[i]!]).get(formulaKey(...pairs[i]!));
    const first = new Map<string, unknown>();
    for (let i = 0; i < CACHE_SIZE; i += MAX_FORMULAS) {
      for (const [key, value] of renderPreviewMath("", pairs.slice(i, i + MAX_FORMULAS))) first.set(key, value);
    }
    const original = (i: number) => first.get(formulaKey(...pairs[i]!));
    expect(entry(0)).toBe(original(0)); // a hit makes the first formula the most recent
    entry(CACHE_SIZE); // one more evicts the least recently used: the second
    expect(entry(0)).toBe(original(0));
    expect(entry(2)).toBe(original(2));
    expect(entry(1)).not.toBe(original(1));
  }, 60_000);
});
