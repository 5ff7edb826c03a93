// Crafted pages at the layout's own limits (20,000 text boxes, 5,000 paths): each is read as
// its shape says, with work that grows with the page, not with its square.
import { describe, expect, test } from "vitest";
import type { PdfGraphicsBox, PdfTextBox } from "../../../src/shared/pdf";
import { analysePageLayout } from "../../../src/import/pdf/page-layout";
import { firstDifference } from "../../tools/first-difference";

const W = 595;
const H = 842;

const word = (text: string, x: number, y: number, size: number, width = text.length * size * 0.5): PdfTextBox => ({ x, y, width, height: size, text, size, font: "f" });
const path = (x: number, y: number, width: number, height: number): PdfGraphicsBox => ({ x, y, width, height, kind: "path" });
const markdown = (boxes: PdfTextBox[], graphics: PdfGraphicsBox[] = []) =>
  analysePageLayout(boxes, graphics, W, H, 2, 3).parts.map((part) => part.markdown ?? "[figure]");
const tokens = (parts: string[]) => parts.join(" ").match(/[a-z]\d+w\d+/g) ?? [];

describe("a page of 20,000 text boxes", () => {
  test("in two columns cut by wide lines is read band by band, each band's left column first", () => {
    const boxes: PdfTextBox[] = [];
    const expected: string[] = [];
    let y = 10;
    // A side of a line: one wide item, then nine words close enough to leave no gap.
    const side = (prefix: string, line: number, x: number) => {
      const names = Array.from({ length: 10 }, (_, k) => `${prefix}${line}w${k}`);
      boxes.push(word(names[0]!, x, y, 0.6, 125), ...names.slice(1).map((name, k) => word(name, x + 130 + k * 10, y, 0.6)));
      return names;
    };
    for (let band = 0; band < 100; band++) {
      const left: string[] = [];
      const rightSide: string[] = [];
      for (let line = band * 9; line < band * 9 + 9; line++, y += 0.75) {
        left.push(...side("l", line, 40));
        rightSide.push(...side("r", line, 320));
      }
      boxes.push(word(`x${band}w0`, 40, y, 0.6, 480));
      expected.push(...left, ...rightSide, `x${band}w0`);
      y += 1.5;
    }
    expect(boxes.length).toBe(18_100);
    expect(firstDifference(tokens(markdown(boxes)), expected)).toEqual({ at: -1 });
  });

  test("beside a narrow right-hand column read it as one block quote", () => {
    const boxes: PdfTextBox[] = [];
    for (let row = 0; row < 10_000; row++) {
      boxes.push(word(`m${row}w0 main text`, 40, 10 + row * 0.08, 0.07, 250), word(`s${row}w0 note`, 400, 10 + row * 0.08, 0.07, 100));
    }
    const parts = markdown(boxes);
    const quotes = parts.filter((part) => part.startsWith("> "));
    expect(quotes.length).toBe(1);
    expect(firstDifference(tokens(quotes), Array.from({ length: 10_000 }, (_, row) => `s${row}w0`))).toEqual({ at: -1 });
    const main = parts.filter((part) => !part.startsWith("> "));
    expect(firstDifference(tokens(main), Array.from({ length: 10_000 }, (_, row) => `m${row}w0`))).toEqual({ at: -1 });
  });
});

describe("a page of 5,000 paths", () => {
  const text = [word("Text beside the drawing", 60, 800, 12)];

  test("apart from each other makes neither table nor figure", () => {
    const rules = Array.from({ length: 5_000 }, (_, i) => path(5 + (i % 70) * 8, 5 + Math.floor(i / 70) * 11, 3, 0));
    expect(markdown(text, rules)).toEqual(["Text beside the drawing"]);
  });

  test("each touching the one before makes one figure", () => {
    const marks = Array.from({ length: 5_000 }, (_, i) => path(10 + (i % 100) * 5, 10 + Math.floor(i / 100) * 5, 6, 6));
    expect(markdown(text, marks)).toEqual(["[figure]", "Text beside the drawing"]);
  });

  test("in 833 small grids over a page of long text items keeps each grid's text to its own cells", () => {
    const paths: PdfGraphicsBox[] = [];
    for (let grid = 0; grid < 833; grid++) {
      const [x, y] = [10 + (grid % 20) * 29, 10 + Math.floor(grid / 20) * 19];
      for (const k of [0, 1, 2]) paths.push(path(x, y + k * 8, 20, 0), path(x + k * 10, y, 0, 16));
    }
    const items = Array.from({ length: 20_000 }, (_, i) => word(`t${i}w0 spans the page`, 5, 5 + (i % 800), 1, 580));
    const layout = analysePageLayout(items, paths, W, H, 2, 3);
    // No grid has two filled cells in its first row: no table, and the text stays in the flow.
    expect(layout.tables).toBe(0);
    expect(new Set(tokens(layout.parts.map((part) => part.markdown ?? ""))).size).toBe(20_000);
  });
});
