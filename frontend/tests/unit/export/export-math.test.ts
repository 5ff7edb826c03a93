import { describe, expect, test } from "vitest";
import { equationOffice, equationVector } from "../../../src/export/math/math-export";

const OMML = 'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"';
const r = (text: string) => `<m:r><m:t xml:space="preserve">${text}</m:t></m:r>`;
/** A run set upright: a word, not a product of variables. */
const p = (text: string) => `<m:r><m:rPr><m:sty m:val="p"/></m:rPr><m:t xml:space="preserve">${text}</m:t></m:r>`;
const columns = (n: number) => `<m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val="${n}"/><m:mcJc m:val="center"/></m:mcPr></m:mc></m:mcs></m:mPr>`;
/** A run of text, not mathematics. */
const t = (text: string) => `<m:r><m:rPr><m:nor/></m:rPr><m:t xml:space="preserve">${text}</m:t></m:r>`;
const noBar = (num: string, den: string) => `<m:f><m:fPr><m:type m:val="noBar"/></m:fPr><m:num>${r(num)}</m:num><m:den>${r(den)}</m:den></m:f>`;

describe("Office Math", () => {
  test("a display fraction with a square root in its numerator, wrapped in one namespaced m:oMath", () => {
    expect(equationOffice("\\frac{\\sqrt{a}}{b}", true)).toBe(
      `<m:oMath ${OMML}><m:f><m:num><m:rad><m:radPr><m:degHide m:val="1"/></m:radPr><m:deg/><m:e>${r("a")}</m:e></m:rad></m:num>` +
        `<m:den>${r("b")}</m:den></m:f></m:oMath>`,
    );
  });

  test.each([
    ["a root with its degree", "\\sqrt[3]{y}", `<m:rad><m:deg>${r("3")}</m:deg><m:e>${r("y")}</m:e></m:rad>`],
    ["a subscript", "x_i", `<m:sSub><m:e>${r("x")}</m:e><m:sub>${r("i")}</m:sub></m:sSub>`],
    ["a superscript", "x^2", `<m:sSup><m:e>${r("x")}</m:e><m:sup>${r("2")}</m:sup></m:sSup>`],
    ["both, in either order", "x^2_i", `<m:sSubSup><m:e>${r("x")}</m:e><m:sub>${r("i")}</m:sub><m:sup>${r("2")}</m:sup></m:sSubSup>`],
    ["an accent", "\\hat{x}", `<m:acc><m:accPr><m:chr m:val="^"/></m:accPr><m:e>${r("x")}</m:e></m:acc>`],
    ["a vector arrow", "\\vec v", `<m:acc><m:accPr><m:chr m:val="→"/></m:accPr><m:e>${r("v")}</m:e></m:acc>`],
    ["a limit above", "\\overset{a}{=}", `<m:limUpp><m:e>${r("=")}</m:e><m:lim>${r("a")}</m:lim></m:limUpp>`],
    ["a limit below", "\\lim_{n}", `<m:limLow><m:e>${p("lim")}</m:e><m:lim>${r("n")}</m:lim></m:limLow>`],
    [
      "a sum with both limits",
      "\\sum_{i=1}^{n}",
      `<m:limUpp><m:e><m:limLow><m:e>${r("∑")}</m:e><m:lim>${r("i")}${r("=")}${r("1")}</m:lim></m:limLow></m:e><m:lim>${r("n")}</m:lim></m:limUpp>`,
    ],
    [
      "a matrix, one m:mr per row",
      "\\begin{matrix}a&b\\\\c&d\\end{matrix}",
      `<m:m>${columns(2)}<m:mr><m:e>${r("a")}</m:e><m:e>${r("b")}</m:e></m:mr><m:mr><m:e>${r("c")}</m:e><m:e>${r("d")}</m:e></m:mr></m:m>`,
    ],
    ["stretched delimiters as their characters", "\\left(x\\right)", `${r("(")}${r("x")}${r(")")}`],
    ["text as text, its final space made unbreakable", "\\text{if } x", `${t("if\u00a0")}${r("x")}`],
    ["words upright, variables not", "\\sin x \\bmod \\mathrm{d}y \\mathit{ab} \\Gamma", `${p("sin")}${r("\u2061")}${r("x")}${p("mod")}${p("d")}${r("y")}${r("ab")}${p("Γ")}`],
    ["a binomial, stacked without a bar", "\\binom{n}{k}", `${r("(")}${noBar("n", "k")}${r(")")}`],
    ["\\choose, \\tbinom, \\dbinom and \\atop alike", "{a \\choose b}\\tbinom{c}{d}\\dbinom{e}{f}{g \\atop h}", [["(", "a", "b", ")"], ["(", "c", "d", ")"], ["(", "e", "f", ")"], ["", "g", "h", ""]].map(([open, num, den, close]) => (open ? r(open!) : "") + noBar(num!, den!) + (close ? r(close!) : "")).join("")],
    ["a \\genfrac of zero thickness without a bar, a thick one with", "\\genfrac{}{}{0pt}{}{a}{b}\\genfrac{}{}{1pt}{}{c}{d}", `${noBar("a", "b")}<m:f><m:num>${r("c")}</m:num><m:den>${r("d")}</m:den></m:f>`],
    ["an empty matrix, one empty cell as the schema asks", "\\begin{matrix}\\end{matrix}", `<m:m>${columns(1)}<m:mr><m:e/></m:mr></m:m>`],
    ["a ragged matrix, its short row padded", "\\begin{matrix}a&b\\\\c\\end{matrix}", `<m:m>${columns(2)}<m:mr><m:e>${r("a")}</m:e><m:e>${r("b")}</m:e></m:mr><m:mr><m:e>${r("c")}</m:e><m:e/></m:mr></m:m>`],
    ["\\overline and \\underline as bars, \\bar as an accent", "\\overline{x}\\underline{y}\\bar{z}", `<m:bar><m:barPr><m:pos m:val="top"/></m:barPr><m:e>${r("x")}</m:e></m:bar><m:bar><m:barPr><m:pos m:val="bot"/></m:barPr><m:e>${r("y")}</m:e></m:bar><m:acc><m:accPr><m:chr m:val="¯"/></m:accPr><m:e>${r("z")}</m:e></m:acc>`],
    ["a space", "a\\,b", `${r("a")}${r(" ")}${r("b")}`],
    ["a bold letter as its character only", "\\mathbf{B}", r("B")],
    ["escaped markup characters", "a<b \\text{\"'&}", `${r("a")}${r("&lt;")}${r("b")}${t("&quot;&apos;&amp;")}`],
    ["control characters removed", "\\text{a\u0001b\u001f}", t("ab")],
  ])("%s", (_name, tex, omml) => {
    expect(equationOffice(tex, false)).toBe(`<m:oMath ${OMML}>${omml}</m:oMath>`);
  });

  test.each([
    ["a boxed formula", "\\boxed{x}"],
    ["a phantom", "\\phantom{x}"],
    ["a tagged row", "\\begin{align}a\\tag{1}\\end{align}"],
  ])("%s needs a different representation", (_name, tex) => {
    expect(() => equationOffice(tex, true)).toThrow(new Error("This equation needs a different Office Math representation."));
  });
});

describe("shared limits and TeX errors", () => {
  test.each([
    ["\\newcommand", "\\newcommand{\\a}{1}\\a"],
    ["\\url before a brace", "\\url{x}"],
    ["\\def", "\\def\\a{1}"],
    ["\\href", "\\href{https://e.test}{x}"],
    ["a command that only begins like a refused one", "\\urlx"],
    ["an unknown command", "\\nosuchcommand"],
    ["an unbalanced brace", "\\frac{1"],
    ["16,385 characters", "x".repeat(16_385)],
  ])("%s is unsupported in both forms", (_name, tex) => {
    expect(() => equationOffice(tex, false)).toThrow(new Error("Unsupported equation."));
    expect(() => equationVector(tex, false)).toThrow(new Error("Unsupported equation."));
  });

  test("16,384 characters are converted", () => {
    expect(equationOffice("x".repeat(16_384), false)).toContain(r("x"));
  }, 60_000);
});

describe("vector form", () => {
  test("self-contained SVG sized in points from its viewBox, in the document's text colour", () => {
    const { svg, width, height } = equationVector("\\frac{x^2}{\\sqrt{y}}", true);
    expect(svg.startsWith("<svg")).toBe(true);
    expect(svg.endsWith("</svg>")).toBe(true);
    const box = /viewBox="([^"]*)"/.exec(svg)![1]!.split(" ").map(Number);
    expect(width).toBeCloseTo(box[2]! * 0.012, 9);
    expect(height).toBeCloseTo(box[3]! * 0.012, 9);
    expect(svg).toContain(` width="${width}"`);
    expect(svg).toContain(` height="${height}"`);
    expect(svg).not.toContain("currentColor");
    expect(svg).toContain("#292e2a");
    expect(svg).not.toContain("<use");
    expect(svg).not.toContain("<text");
  });

  test("an inline formula is one drawing as wide as all its symbols, not its first piece before a possible line break", () => {
    const whole = equationVector("E = mc^2", false);
    expect(whole.svg.match(/<svg/g)).toHaveLength(1);
    expect(whole.width).toBeGreaterThan(3 * equationVector("E", false).width);
    expect(whole.width).toBeCloseTo(equationVector("E = mc^2", true).width, 6);
  });

  test("display and inline forms differ: limits move above and below", () => {
    expect(equationVector("\\sum_{i=1}^{n} i", true).height).toBeGreaterThan(equationVector("\\sum_{i=1}^{n} i", false).height);
  });

  test("a formula wider than 3,000 points is too large", () => {
    expect(() => equationVector("x\\kern{300em}y", false)).toThrow(new Error("Equation is too large."));
  });

  test("an SVG over 1,000,000 characters is too complex", () => {
    expect(() => equationVector("\\int".repeat(4_000), false)).toThrow(new Error("Equation is too complex."));
  }, 60_000);
});
