import { describe, expect, test } from "vitest";
import type { PdfGraphicsBox, PdfTextBox } from "../../../src/shared/pdf";
import { analysePageLayout } from "../../../src/import/pdf/page-layout";
import { groupLines } from "../../../src/import/pdf/group-lines";

const W = 595;
const H = 842;

/** A text box whose width follows its text, half an em a character. */
function text(value: string, x: number, y: number, size = 12, width = [...value].length * size * 0.5): PdfTextBox {
  return { x, y, width, height: size, text: value, size, font: "f" };
}
const path = (x: number, y: number, width: number, height: number): PdfGraphicsBox => ({ x, y, width, height, kind: "path" });

/** Horizontal rules at `ys` and vertical rules at `xs`, spanning the grid. */
function grid(xs: number[], ys: number[]): PdfGraphicsBox[] {
  const [left, right] = [xs[0]!, xs[xs.length - 1]!];
  const [top, bottom] = [ys[0]!, ys[ys.length - 1]!];
  return [...ys.map((y) => path(left, y, right - left, 0)), ...xs.map((x) => path(x, top, 0, bottom - top))];
}

const markdown = (boxes: PdfTextBox[], graphics: PdfGraphicsBox[] = [], page = 2, pages = 10, titles: string[] = []) =>
  analysePageLayout(boxes, graphics, W, H, page, pages, titles).parts.map((part) => part.markdown ?? "[figure]");

const body = (count: number, top: number, pitch = 15) =>
  Array.from({ length: count }, (_, i) => text(`Body line number ${i} with words`, 60, top + i * pitch));

describe("groupLines", () => {
  test("joins boxes on one baseline with a space only where a gap shows, and Han text without one", () => {
    const lines = groupLines([text("world", 100, 100.5, 12, 30), text("Hello", 60, 100, 12, 30), text("中文", 60, 130, 12, 24), text("字", 84.5, 130, 12, 12)]);
    expect(lines.map((line) => line.text)).toEqual(["Hello world", "中文字"]);
    const tight = groupLines([text("Hel", 60, 100, 12, 18), text("lo", 79, 100, 12, 12)]);
    expect(tight[0]!.text).toBe("Hello");
  });

  test.each([
    ["more Hebrew letters than Latin", ["שלום", "abc"], true],
    ["more Latin letters than Hebrew", ["שלום", "abcde"], false],
    ["astral letters counted once each", ["שלוםעולם", "𝐀𝐁𝐂𝐃𝐄𝐅"], true],
    ["digits and dots are no letters", ["שלום", "12345.....!"], true],
  ])("a line is read right to left where most of its letters are: %s", (_, [left, right], rtl) => {
    const [line] = groupLines([text(left!, 60, 100), text(right!, 200, 100)]);
    expect(line!.rtl).toBe(rtl);
  });
});

describe("analysePageLayout", () => {
  test("drops the writer's page footer only where it stands and only for this page", () => {
    const footer = (value: string, y: number) => markdown([text("Some body text here", 60, 100), text(value, 280, y)], [], 3, 12);
    expect(footer("3 / 12", 800)).toEqual(["Some body text here"]);
    expect(footer("3／12", 800)).toEqual(["Some body text here"]);
    expect(footer("3 / 12", 500)).toEqual(["Some body text here", "3 / 12"]);
    expect(footer("3 / 11", 800)).toEqual(["Some body text here", "3 / 11"]);
  });

  test.each(["7", "- 7 -", "Page 7 of 12", "xiv"])("drops the printed page number %s in the margin, and only there", (number) => {
    expect(markdown([text("Some body text here", 60, 100), text(number, 280, 800)])).toEqual(["Some body text here"]);
    expect(markdown([text(number, 280, 40), text("Some body text here", 60, 100)])).toEqual(["Some body text here"]);
    expect(markdown([text("Some body text here", 60, 100), text(number, 280, 500)])).toEqual(["Some body text here", number.replace(/^-/, "\\-")]);
    expect(markdown([text("Some body text here", 60, 100), text(`Chapter ${number}`, 280, 800)])).toHaveLength(2);
  });

  test("rebuilds a ruled grid as a table, with a made header before a switch-like first cell", () => {
    const xs = [50, 150, 250, 350];
    const ys = [100, 120, 140, 160, 180];
    const cells = (first: string) =>
      ys.slice(0, 4).flatMap((y, row) => xs.slice(0, 3).map((x, column) => text(row === 0 && column === 0 ? first : `r${row}c${column}`, x + 5, y + 4, 10)));
    expect(markdown(cells("Name"), grid(xs, ys))).toEqual([
      "| Name | r0c1 | r0c2 |\n| --- | --- | --- |\n| r1c0 | r1c1 | r1c2 |\n| r2c0 | r2c1 | r2c2 |\n| r3c0 | r3c1 | r3c2 |",
    ]);
    expect(markdown(cells("-5"), grid(xs, ys))[0]!.split("\n").slice(0, 3)).toEqual([
      "| Column 1 | Column 2 | Column 3 |",
      "| --- | --- | --- |",
      "| -5 | r0c1 | r0c2 |",
    ]);
    // A manual's head between filled rules 2 points thick keeps its place.
    const thick = [...grid(xs, ys).slice(2), path(50, 99, 300, 2), path(50, 119, 300, 2)];
    expect(markdown(cells("Name"), thick)[0]!.split("\n")[0]).toBe("| Name | r0c1 | r0c2 |");
    // Rules 1.5 points apart are one edge: the doubled rules add no column.
    const doubled = [...grid(xs, ys), ...xs.map((x) => path(x + 1.5, 100, 0, 80))];
    expect(markdown(cells("Name"), doubled)[0]!.split("\n")[0]).toBe("| Name | r0c1 | r0c2 |");
  });

  test("a grid with one filled header cell is a figure when large, its text read after it, else its text stays in the flow", () => {
    const xs = [50, 150, 250, 350];
    const ys = [100, 120, 140, 160, 180];
    const lone = [text("Only", 55, 104, 10)];
    expect(markdown(lone, grid(xs, ys))).toEqual(["[figure]", "Only"]);
    const small = grid([50, 60, 70, 80], [100, 105, 110, 115, 120]);
    expect(markdown(lone, small)).toEqual(["Only"]);
  });

  /** A spreadsheet's print: `columns` × `rows` cells of 40 × 16 points from (40, 100), one text box a cell. */
  function sheet(columns: number, rows: number, value = (row: number, column: number) => `r${row}c${column}`) {
    const xs = Array.from({ length: columns + 1 }, (_, i) => 40 + i * 40);
    const ys = Array.from({ length: rows + 1 }, (_, i) => 100 + i * 16);
    const cells = ys.slice(0, -1).flatMap((y, row) => xs.slice(0, -1).map((x, column) => text(value(row, column), x + 2, y + 3, 8, 30)));
    return { xs, ys, cells };
  }
  const tableRows = (parts: string[]) => parts[0]!.split("\n").map((row) => row.split(" | ").length);

  test.each([
    // Spreadsheets draw a rule along each whole row edge and column edge: few rules, many cells.
    ["a year by month in 13 columns with rules the length of the grid", (xs: number[], ys: number[]) => grid(xs, ys)],
    [
      "separate thin filled rectangles along each cell's edges, touching",
      (xs: number[], ys: number[]) => [
        ...ys.flatMap((y) => xs.slice(0, -1).map((x) => path(x - 0.25, y - 0.25, 40.5, 0.5))),
        ...xs.flatMap((x) => ys.slice(0, -1).map((y) => path(x - 0.25, y - 0.25, 0.5, 16.5))),
      ],
    ],
  ])("rebuilds %s as a table", (_, rules) => {
    const { xs, ys, cells } = sheet(13, 4);
    const parts = markdown(cells, rules(xs, ys));
    expect(parts).toHaveLength(1);
    expect(tableRows(parts)).toEqual([13, 13, 13, 13, 13]);
    expect(parts[0]).toContain("| r3c0 | r3c1 |");
  });

  test("a cell of several lines is one cell of the table", () => {
    const { xs, ys, cells } = sheet(3, 3);
    const rules = grid(xs, [...ys.slice(0, 2), ys[2]! + 24, ys[3]! + 24]);
    const wrapped = [text("Deliver before", 122, 119, 8, 30), text("the end of", 122, 129, 8, 30), text("the month", 122, 139, 8, 30)];
    const moved = cells.filter((box) => box.y > 115 && box.text !== "r1c2").map((box) => (box.y > 130 ? { ...box, y: box.y + 24 } : box));
    const parts = markdown([...cells.filter((box) => box.y < 115), ...moved, ...wrapped], rules);
    expect(parts[0]!.split("\n")[2]).toBe("| r1c0 | r1c1 | Deliver before the end of the month |");
  });

  test("a drawing with labels is a figure with its labels read after it; a shaded note is text", () => {
    const chart = [path(100, 100, 0.5, 120), path(100, 220, 200, 0.5), path(130, 150, 20, 70), path(170, 120, 20, 100), path(210, 180, 20, 40)];
    const labels = [text("Sales by quarter", 120, 104, 9, 80), text("Q1 Q2 Q3", 130, 224, 9, 100)];
    expect(markdown([text("Before the chart", 60, 60), ...labels, text("After the chart", 60, 260)], chart)).toEqual([
      "Before the chart",
      "[figure]",
      "Sales by quarter",
      "Q1 Q2 Q3",
      "After the chart",
    ]);
    // A frame with a shaded band behind its text, as a note or a highlighted row is drawn.
    const note = [path(60, 100, 300, 60), path(60, 100, 300, 20), path(60, 120, 300, 40)];
    expect(markdown([text("Note", 65, 104), text("Keep the receipt with the order.", 65, 130)], note)).toEqual(["Note Keep the receipt with the order."]);
  });

  test("turns a page of dotted contents lines into a link table", () => {
    const lines = [text("Introduction ..... 1", 60, 100), text("Methods ..... 4", 60, 120), text("Index ..... 99", 60, 140)];
    expect(markdown(lines, [], 2, 10)).toEqual([
      "| Original contents | Source page |\n| --- | --- |\n| Introduction | [1](#source-page-1) |\n| Methods | [4](#source-page-4) |\n| Index | 99 |",
    ]);
  });

  test.each([
    ["24-point type", 24, [], "# Big title"],
    ["16-point type", 16, [], "## Big title"],
    ["13-point type", 13, [], "Big title"],
    ["13-point type named by the outline", 13, ["Big  title"], "## Big title"],
  ])("a line in %s over 12-point body", (_, size, titles, expected) => {
    const parts = markdown([text("Big title", 60, 60, size), ...body(6, 100)], [], 2, 10, titles);
    expect(parts[0]).toBe(expected);
  });

  test("joins close lines into a paragraph and starts a new one after a wide gap, a list item or an indent", () => {
    const lines = [
      text("First line of text", 60, 100),
      text("goes on here.", 60, 115),
      text("After a gap.", 60, 145),
      text("1. Scope", 60, 160),
      text("Plain again", 60, 175),
      text("Indented start", 90, 190),
    ];
    expect(markdown(lines)).toEqual(["First line of text goes on here.", "After a gap.", "1\\. Scope", "Plain again", "Indented start"]);
    expect(markdown([text("中文第一行", 60, 100), text("第二行", 60, 115)])).toEqual(["中文第一行第二行"]);
  });

  test.each([
    ["a word broken before a lower-case letter is made whole", "confirming the con-", "firming results.", "confirming the confirming results."],
    ["a soft hyphen goes whatever follows", "unterschiedli\u00ad", "Chem results.", "unterschiedliChem results."],
    ["a hyphen before a capital stays, with no space", "the Franco-", "German survey.", "the Franco-German survey."],
    ["a hyphen before a digit stays", "the Covid-", "19 wards.", "the Covid-19 wards."],
    ["a dash after a space is no broken word", "this and -", "more text.", "this and - more text."],
  ])("%s", (_, first, second, joined) => {
    expect(markdown([text(first, 60, 100), text(second, 60, 115)])).toEqual([joined]);
  });

  const prose = (x: number, y: number, words = "river bridge tower garden meadow harbor castle valley ocean forest") => text(words, x, y, 12, 420);
  test.each([
    ["a footnote mark raised off the line", [prose(60, 86), prose(60, 100, "river bridge"), text("1", 130, 99.6, 7, 4), prose(140, 100, "tower garden"), prose(60, 114)], 1],
    ["two footnote marks raised off one line", [prose(60, 86), prose(60, 100, "river"), text("1)", 95, 98, 7, 7), prose(105, 100, "bridge tower"), text("2)", 200, 98, 7, 7), prose(210, 100, "garden"), prose(60, 114)], 1],
    ["one larger word in a line of body text", [prose(60, 100), text("Important", 200, 98.5, 15, 70), prose(60, 116)], 1],
    ["a hanging indent under a full first line", [prose(60, 100), prose(88, 114), prose(88, 128)], 1],
    ["a list item's wrapped lines, right of its marker", [text("• item text that wraps", 60, 100, 12, 420), prose(77, 114), text("after the list", 60, 140)], 2],
    ["a receipt's lines, each an item and a far price", [0, 1, 2, 3].flatMap((i) => [text(`Item ${i}`, 60, 100 + i * 14, 10, 40), text("2.50", 250, 100 + i * 14, 10, 20)]), 4],
    ["a flush-right line under a short one", [text("A centred subtitle line", 200, 100, 12, 200), text("for version 4", 330, 114, 12, 70)], 2],
  ])("%s", (_, boxes, paragraphs) => {
    const parts = markdown(boxes);
    expect(parts).toHaveLength(paragraphs);
    expect(parts.every((part) => !part.startsWith("#"))).toBe(true);
  });

  test("a page of more label than value text takes the document's body size, when it has text in it", () => {
    const form = [text("Applicant name", 60, 100, 13), text("Person 2", 60, 120, 10), text("Postal address", 60, 140, 13), text("2 Harbor Street", 60, 160, 10)];
    const parts = (bodySize?: number) => analysePageLayout(form, [], W, H, 2, 3, [], bodySize).parts.map((part) => part.markdown);
    expect(parts(10)).toEqual(["## Applicant name", "Person 2", "## Postal address", "2 Harbor Street"]);
    expect(parts()).toEqual(["Applicant name Person 2 Postal address 2 Harbor Street"]);
    // A page set wholly in another size keeps its own.
    expect(analysePageLayout([text("Big slide line", 60, 100, 14), text("Another one", 60, 118, 14)], [], W, H, 2, 3, [], 10).parts).toHaveLength(1);
  });

  test("on a title page every line is its own paragraph", () => {
    const lines = [text("Title", 60, 60, 30), ...body(3, 120)];
    expect(markdown(lines, [], 1, 5)).toHaveLength(4);
    expect(markdown(lines, [], 2, 5)).toHaveLength(2);
  });

  test("reads a narrow right-hand column as one quote after the text that begins above its foot", () => {
    const main = Array.from({ length: 8 }, (_, i) => text(`Main text line ${i} runs wide across the page`, 60, 100 + i * 15, 12, 300));
    const side = Array.from({ length: 6 }, (_, i) => text(`Aside ${i} words`, 420, 100 + i * 15, 12, 100));
    const after = text("Closing text well below", 60, 400, 12, 300);
    const parts = markdown([...main, ...side, after]);
    expect(parts).toHaveLength(3);
    expect(parts[1]).toBe(side.map((box) => `> ${box.text}  `).join("\n"));
    expect(parts[2]).toBe("Closing text well below");
  });

  test("reads two columns one after the other, also when their lines share baselines", () => {
    const left = Array.from({ length: 10 }, (_, i) => text(`left ${i} alpha beta gamma delta`, 60, 100 + i * 15, 12, 220));
    const rightColumn = Array.from({ length: 10 }, (_, i) => text(`right ${i} alpha beta gamma delta`, 310, 100 + i * 15, 12, 220));
    const parts = markdown([text("Heading Across", 60, 60, 18), ...left, ...rightColumn, text("Full width paragraph after the columns ends the page", 60, 300, 12, 470)]);
    expect(parts).toEqual([
      "## Heading Across",
      left.map((box) => box.text).join(" "),
      rightColumn.map((box) => box.text).join(" "),
      "Full width paragraph after the columns ends the page",
    ]);
  });

  test("reads two columns 10 points apart below a full-width title and abstract, their baselines apart", () => {
    const abstract = Array.from({ length: 4 }, (_, i) => text(`abstract ${i} runs across the whole page from margin to margin`, 57, 80 + i * 12, 10, 476));
    const column = (name: string, x: number, top: number) =>
      Array.from({ length: 12 }, (_, i) => text(`${name} ${i} alpha beta gamma delta words`, x, top + i * 12, 10, 233));
    const [left, rightColumn] = [column("left", 57, 150), column("right", 300, 154.5)];
    const parts = markdown([text("Paper Title", 200, 40, 20), ...abstract, ...left, ...rightColumn]);
    expect(parts).toEqual([
      "# Paper Title",
      abstract.map((box) => box.text).join(" "),
      left.map((box) => box.text).join(" "),
      rightColumn.map((box) => box.text).join(" "),
    ]);
  });

  test("keeps an image as a figure with its pixels, and a page-covering scan out", () => {
    const image: PdfGraphicsBox = { x: 100, y: 300, width: 200, height: 100, kind: "image", pixelWidth: 400, pixelHeight: 200 };
    const scan: PdfGraphicsBox = { x: 0, y: 0, width: W, height: H, kind: "image" };
    const layout = analysePageLayout([text("Above the image", 60, 100), text("Below the image", 60, 500)], [image, scan], W, H, 2, 3);
    expect(layout.figures).toBe(1);
    expect(layout.parts.map((part) => part.markdown ?? part.pixelWidth)).toEqual(["Above the image", 400, "Below the image"]);
  });

  test("refuses a page of more than 5,000 separate paths", () => {
    const paths = Array.from({ length: 5_001 }, (_, i) => path((i % 50) * 10, Math.floor(i / 50) * 8, 1, 1));
    expect(() => analysePageLayout([], paths, W, H, 1, 1)).toThrow("This PDF page contains too many separate drawing paths.");
    expect(() => analysePageLayout([], paths.slice(1), W, H, 1, 1)).not.toThrow();
  });
});

describe("analysePageLayout on the shapes of real documents", () => {
  test("a page mostly at one size makes no headings, whatever the document's body or the rounding of small type", () => {
    const lines = Array.from({ length: 8 }, (_, i) => text(`Item ${i} of the estimate at one size`, 60, 100 + i * 14, 9, 200));
    const note = text("Prices include tax and stay valid for thirty days", 60, 230, 7, 180);
    const parts = analysePageLayout([...lines, note], [], W, H, 1, 2, [], 7).parts.map((part) => part.markdown);
    expect(parts.filter((part) => part?.startsWith("#"))).toEqual([]);
    // Type printed small to fit the page: 2.45 points rounds to 2, yet is the body.
    const tiny = Array.from({ length: 6 }, (_, i) => text(`Tiny line ${i} printed to fit`, 60, 100 + i * 4, 2.45, 40));
    expect(markdown(tiny).filter((part) => part.startsWith("#"))).toEqual([]);
  });

  test("a heading wrapped over lines of one size and font is one heading; the next numbered heading is its own", () => {
    const parts = markdown([
      text("Chapter 1. Securing and protecting", 60, 60, 20),
      text("the harbour data", 60, 84, 20),
      text("1.1 Security fundamentals", 60, 108, 20),
      ...body(4, 140),
    ]);
    expect(parts.slice(0, 2)).toEqual(["## Chapter 1. Securing and protecting the harbour data", "## 1.1 Security fundamentals"]);
  });

  test("right-to-left lines keep their words' order and a paragraph's short last line", () => {
    // Each box's text comes in reading order; the line is read from its right end.
    const line = (words: string[], y: number, end = 500) => {
      let x = end;
      return words.map((word) => {
        const box = text(word, (x -= word.length * 6 + 4), y);
        return box;
      });
    };
    const parts = markdown([...line(["שלום", "לכל", "החברים", "בעיר", "הגדולה"], 100), ...line(["והקטנה", "מאוד"], 115)]);
    expect(parts).toEqual(["שלום לכל החברים בעיר הגדולה והקטנה מאוד"]);
    // A Latin name and number inside, set left to right, are read so.
    expect(markdown(line(["כתוב", "3.12", "Python", "בשפה"], 100))).toEqual(["כתוב Python 3.12 בשפה"]);
  });

  test("dates beside descriptions on shared baselines stay rows, each description with its wrapped lines", () => {
    const entries = [0, 1, 2].flatMap((i) => {
      const y = 100 + i * 60;
      return [
        text(`September 201${i} – August 201${i + 1}`, 57, y, 10, 130),
        text(`Engineer at works ${i}, in charge of the bridges of the river and of`, 200, y, 10, 330),
        text(`the reports sent to the county each spring, year ${i}.`, 200, y + 12, 10, 300),
        text(`Another line of the description number ${i} ends here.`, 200, y + 24, 10, 300),
      ];
    });
    expect(markdown(entries)).toEqual(
      [0, 1, 2].map(
        (i) =>
          `September 201${i} – August 201${i + 1} Engineer at works ${i}, in charge of the bridges of the river and of ` +
          `the reports sent to the county each spring, year ${i}. Another line of the description number ${i} ends here.`,
      ),
    );
  });

  test("an image placed off the page is skipped, one partly on it is cut to the page", () => {
    const off: PdfGraphicsBox = { x: -400, y: 100, width: 200, height: 100, kind: "image", pixelWidth: 400, pixelHeight: 200 };
    const half: PdfGraphicsBox = { x: W - 100, y: 300, width: 200, height: 100, kind: "image", pixelWidth: 400, pixelHeight: 200 };
    const layout = analysePageLayout([text("Some body text here", 60, 60)], [off, half], W, H, 2, 3);
    expect(layout.figures).toBe(1);
    expect(layout.parts.find((part) => part.figure)).toMatchObject({ x: W - 100, width: 100, pixelWidth: 200, pixelHeight: 200 });
  });

  test("a ruled table keeps its shaded header row, and a shaded band is never a figure", () => {
    // Rules under the body rows only, vertical rules from the header's foot, the header a band of fills.
    const xs = [50, 200, 300, 500];
    const rules = [...[190, 215, 240].map((y) => path(50, y, 450, 0)), ...xs.map((x) => path(x, 170, 0, 70))];
    const band: PdfGraphicsBox[] = [path(50, 150, 150, 20), path(200, 150, 100, 20), path(300, 150, 200, 20)].map((b) => ({ ...b, kind: "fill" }));
    const row = (y: number, cells: string[]) => cells.map((cell, i) => text(cell, xs[i]! + 3, y, 9, 60));
    const cells = [...row(155, ["Column", "Type", "Description"]), ...row(175, ["ID", "INT", "The number"]), ...row(195, ["NAME", "TEXT", "Who"]), ...row(220, ["STATE", "TEXT", "Open"])];
    const intro = "The table below lists the columns of the inspection view, each with its data type and what it holds.";
    const parts = markdown([text(intro, 50, 120, 12, 440), ...cells], [...rules, ...band]);
    expect(parts).toEqual([
      intro,
      "| Column | Type | Description |\n| --- | --- | --- |\n| ID | INT | The number |\n| NAME | TEXT | Who |\n| STATE | TEXT | Open |",
    ]);
    const bands = [0, 1, 2, 3].map((i): PdfGraphicsBox => ({ ...path(50, 100 + i * 40, 450, 16), kind: "fill" }));
    expect(markdown([0, 1, 2, 3].map((i) => text(`Band ${i} text`, 60, 103 + i * 40, 10, 80)), bands)).toEqual(["Band 0 text", "Band 1 text", "Band 2 text", "Band 3 text"]);
  });
});
