// The PDF layout description: what each kind of Markdown becomes, the text sanitiser, the
// warnings and the failures, checked on the description pdfmake receives.
import { describe, expect, test } from "vitest";
import { pdfDocumentDefinition } from "../../../src/export/pdf/pdf-document";
import { breakablePieces } from "../../../src/export/pdf/pdf-text";
import type { VectorEquation } from "../../../src/export/math/math-export";
import { pngUrl } from "../shared/image-fixtures";

type Node = Record<string, any>;

const drawn = (tex: string): VectorEquation => ({ svg: `<svg>${tex}</svg>`, width: 40, height: 12 });
const refusing = (): VectorEquation => {
  throw new Error("Unsupported equation.");
};

function layout(text: string, options: { paper?: string; equation?: typeof drawn } = {}) {
  const { document, warnings } = pdfDocumentDefinition(text, options.paper ?? "A4", options.equation);
  return { content: document.content as Node[], warnings, document };
}

/** The visible text of a node's runs. */
const textOf = (node: Node): string => (typeof node.text === "string" ? node.text : (node.text as Node[]).map((run) => run.text).join(""));

describe("text", () => {
  test("uncovered characters show their code; controls go; tabs are four spaces", () => {
    const { content, warnings } = layout("a\u0001\tb 😀 ☃");
    expect(textOf(content[0]!)).toBe("a    b [U+1F600] ☃");
    expect(warnings).toEqual(["Unsupported characters use visible Unicode codes (U+1F600)."]);
  });

  test("seven unsupported characters name the first six", () => {
    const { warnings } = layout("😀😁😂😃😄😅😆😀");
    expect(warnings).toEqual(["Unsupported characters use visible Unicode codes (U+1F600, U+1F601, U+1F602, U+1F603, U+1F604, U+1F605, …)."]);
  });

  test.each([
    ["29 letters stay one word", "a".repeat(29), false, [{ text: "a".repeat(29) }]],
    ["30 letters may break anywhere", `x ${"a".repeat(30)} y`, false, [{ text: "x " }, { text: "a".repeat(30), wordBreak: "break-all" }, { text: " y" }]],
    ["code may break anywhere", "ab", true, [{ text: "ab", wordBreak: "break-all" }]],
    ["a character beyond the BMP is never split", "ab𠀀c", true, [{ text: "ab", wordBreak: "break-all" }, { text: "𠀀" }, { text: "c", wordBreak: "break-all" }]],
  ])("%s, adding no character", (_case, text, code, pieces) => {
    expect(breakablePieces(text, code)).toEqual(pieces);
  });
});

describe("inline runs", () => {
  test("links show their targets; web links are clickable; source-page links jump inside the PDF", () => {
    const { content } = layout("# Source page 3\n\n[site](https://e.test/a) [notes](notes.md) [back](#source-page-3) [gone](#source-page-9)");
    const runs = content[1]!.text as Node[];
    expect(runs.map((run) => run.text).join("")).toBe("site (https://e.test/a) notes (notes.md) back gone (#source-page-9)");
    expect(runs.find((run) => run.text === "site")).toMatchObject({ link: "https://e.test/a", color: "#436450" });
    expect(runs.find((run) => run.text === "notes")).not.toHaveProperty("link");
    expect(runs.find((run) => run.text === "back")).toMatchObject({ linkToDestination: "source-page-3" });
    expect(content[0]).toMatchObject({ id: "source-page-3", fontSize: 9, headlineLevel: 1 });
  });

  test("marks, inline code and breaks; italics warn that the font is upright", () => {
    const { content, warnings } = layout("**b** *i* ~~s~~ `c`\nnext");
    const runs = content[0]!.text as Node[];
    expect(runs.filter((run) => run.text !== " ")).toEqual([
      { text: "b", bold: true },
      { text: "i", italics: true },
      { text: "s", decoration: "lineThrough" },
      { text: "c", background: "#f1f2eb", fontSize: 10, wordBreak: "break-all" },
      { text: "\n" },
      { text: "next" },
    ]);
    expect(warnings).toEqual(["Italic emphasis uses the upright PDF font."]);
  });

  test("an image that is not embedded is a caption of its label and its address, never of a data URL", () => {
    const { content, warnings } = layout(`![Plan](plan.png) and ![Chart](DATA:image/gif;base64,${"A".repeat(5000)}) and ![Map](https://e.test/m.png)`);
    expect(textOf(content[0]!)).toBe("[Image: Plan — plan.png] and [Image: Chart] and [Image: Map — https://e.test/m.png]");
    expect(warnings).toEqual(["Images are exported as captions; no image files are loaded."]);
  });
});

describe("blocks", () => {
  test("headings, lists, quotes, code and rules", () => {
    const { content } = layout("## Two `x`\n\n3. a\n4. b\n\n- c\n\n> q\n\n```js\n\tz\n```\n\n---\n");
    expect(content[0]).toMatchObject({ bold: true, fontSize: 20, headlineLevel: 2, outline: true, outlineText: "Two x" });
    expect(content[1]).toMatchObject({ start: 3, margin: [0, 2, 0, 9] });
    expect(content[1]!.ol.map((item: Node) => textOf(item.stack[0]))).toEqual(["a", "b"]);
    expect(content[2]!.ul).toHaveLength(1);
    expect(content[3]).toMatchObject({ color: "#65705f", margin: [16, 5, 0, 8] });
    expect(content[4]).toMatchObject({ fontSize: 9, background: "#f1f2eb" });
    expect(textOf(content[4]!)).toBe("    z");
    expect(content[5]).toMatchObject({ text: "────────", color: "#a0a693" });
  });

  test("an empty text is one space; an empty code block is one space", () => {
    expect(layout("").content).toEqual([{ text: " " }]);
    expect(layout("```\n```").content[0]!.text).toBe(" ");
  });

  test("a paragraph with two inline equations is three lines, warned once", () => {
    const { content, warnings } = layout("$a$ and $b$\n\n$c$", { equation: drawn });
    expect(content.map((node) => node.svg ?? textOf(node).trim())).toEqual(["<svg>a</svg>", "and", "<svg>b</svg>", "<svg>c</svg>"]);
    expect(content[0]).toMatchObject({ width: 40, height: 12, alignment: "left" });
    expect(warnings).toEqual(["Inline equations use separate lines in PDF to preserve their notation."]);
  });

  test("a formula in a heading or a table cell is drawn there, scaled into its column", () => {
    const wide = (tex: string): VectorEquation => ({ svg: `<svg>${tex}</svg>`, width: tex === "w" ? 400 : 40, height: 12 });
    const { content, warnings } = layout("# Area $r^2$ here\n\n# $s$\n\n| $x$ and $w$ | b |\n|---|---|\n| 1 | 2 |", { equation: wide });
    // The heading's first line carries it; its formula and the text after it are parts of it.
    expect(content[0]).toMatchObject({ unbreakable: true, margin: [0, 14, 0, 7] });
    expect(content[0]!.stack[0]).toMatchObject({ headlineLevel: 1, outline: true, outlineText: "Area  here", bold: true, fontSize: 24 });
    expect(textOf(content[0]!.stack[0]).trim()).toBe("Area");
    expect(content[0]!.stack.slice(1).map((node: Node) => [node.svg ?? textOf(node).trim(), node.style])).toEqual([
      ["<svg>r^2</svg>", "headingPart"],
      ["here", "headingPart"],
    ]);
    // A heading that begins with its formula still has a first line to carry it.
    expect(content[1]!.stack.map((node: Node) => node.svg ?? node.headlineLevel)).toEqual([1, "<svg>s</svg>"]);
    const cell = content[2]!.table.body[0][0];
    expect(cell).toMatchObject({ bold: true, margin: [2, 3, 2, 3] });
    expect(cell.stack.map((node: Node) => node.svg ?? textOf(node).trim())).toEqual(["<svg>x</svg>", "and", "<svg>w</svg>"]);
    // Two columns of (499 - 2 × 2 × 4 - 3) / 2 points, less the cell's margins.
    expect(cell.stack[2]).toMatchObject({ width: 236, height: (12 * 236) / 400 });
    expect(cell.stack[0]).toMatchObject({ width: 40, height: 12 });
    expect(warnings).toEqual(["Inline equations use separate lines in PDF to preserve their notation."]);
  });

  test("a refused formula is kept as its TeX; a displayed one is scaled into the page", () => {
    const refused = layout("$$\\bad$$", { equation: refusing });
    expect(textOf(refused.content[0]!)).toBe("$$\\bad$$");
    expect(refused.warnings).toEqual(["An unsupported equation is kept as TeX source."]);
    const wide = layout("$$w$$", { equation: () => ({ svg: "<svg/>", width: 998, height: 100 }) });
    expect(wide.content[0]).toMatchObject({ width: 499, height: 50, alignment: "center" });
  });

  test.each([
    ["no title", "", [200, 100]],
    ["its scale", ' "PDF figure 2x"', [150, 75]],
    ["a zero scale", ' "PDF figure 0x"', [200, 100]],
    ["a scale held at 4", ' "PDF figure 10x"', [75, 37.5]],
    ["a scale held at 0.5, within the page width", ' "PDF figure 0.1x"', [499, 300]],
  ])("a figure with %s", (_case, title, fit) => {
    const { content } = layout(`![f](${pngUrl(300, 150)}${title})`);
    expect(content[0]).toMatchObject({ image: pngUrl(300, 150), fit, alignment: "center" });
  });

  test("a source-page heading stays with its figure; a repeated one gets no anchor", () => {
    const { content } = layout(`### Source page 4\n\n![f](${pngUrl(10, 10)})\n\n### Source page 4\n\ntext`);
    expect(content[0]).toMatchObject({ unbreakable: true, stack: [{ id: "source-page-4" }, { image: pngUrl(10, 10) }] });
    expect(content[1]).not.toHaveProperty("id");
  });
});

describe("tables", () => {
  const table = (columns: number) =>
    [0, 1, 2].map((row) => (row === 1 ? "|---".repeat(columns) : Array.from({ length: columns }, (_, c) => `| r${row}c${c + 1} `).join("")) + "|").join("\n");

  test("columns, padding and rules fill the content width exactly; the header is bold and filled", () => {
    for (const [paper, width] of [["A4", 499], ["LETTER", 516]] as const) {
      const node = layout("| a | :-: |\n|---|:-:|\n| 1 | 2 |", { paper }).content[0]!;
      const widths = node.table.widths as number[];
      expect(widths.reduce((sum, w) => sum + w, 0) + widths.length * 8 + (widths.length + 1) * 1).toBeCloseTo(width);
      expect(node.table.body[0][0]).toMatchObject({ bold: true, fillColor: "#e8ece4" });
      expect(node.table.body[1][1]).toMatchObject({ alignment: "center" });
      expect(node.table.headerRows).toBe(1);
    }
  });

  test("eight columns are one table; nine are two groups that repeat the first column", () => {
    expect(layout(table(8)).content).toHaveLength(1);
    const { content, warnings } = layout(table(9));
    expect(content.filter((node) => !node.table).map(textOf)).toEqual(["Table columns 2–8 of 9", "Table columns 9–9 of 9"]);
    expect(content[1]!.table.body[1].map(textOf)).toEqual(["r0c1", ...[2, 3, 4, 5, 6, 7, 8].map((c) => `r0c${c}`)].map((t) => t.replace("r0", "r2")));
    expect(content[3]!.table.body[0].map(textOf)).toEqual(["r0c1", "r0c9"]);
    expect(warnings).toEqual(["Wide tables are split into column groups, repeating the first column."]);
  });

  test("33 columns fail", () => {
    expect(() => layout(table(33))).toThrow("PDF tables support up to 32 columns.");
  });
});

test.each([["LETTER", null], ["A4", null], ["Letter", "Choose A4 or Letter paper."], ["a4", "Choose A4 or Letter paper."]])(
  "paper %s",
  (paper, failure) => {
    if (failure) expect(() => layout("x", { paper })).toThrow(failure);
    else expect(layout("x", { paper }).document.pageSize).toBe(paper);
  },
);
