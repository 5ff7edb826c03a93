// The workbook and presentation writers: their models on the cases that decide names,
// limits and cuts, and written files read back by LibreOffice (sheets as CSV, slides
// through PDF as text).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { presentationBytes, workbookBytes } from "../../../src/export/office/office";
import { presentationSections } from "../../../src/export/office/presentation-sections";
import { sheetName, workbookSheets } from "../../../src/export/office/workbook-sheets";
import { convertWithOffice } from "../../tools/office-suite";

const table = (columns: number, bodyRows: number) =>
  [
    Array.from({ length: columns }, (_, i) => `| h${i} `).join("") + "|",
    "|---".repeat(columns) + "|",
    ...Array.from({ length: bodyRows }, (_, r) => Array.from({ length: columns }, () => `| ${r} `).join("") + "|"),
  ].join("\n");

describe("workbook sheets", () => {
  test("tables become sheets named after their headings; other text goes to Document notes", () => {
    const sheets = workbookSheets(`# Sales\n\n${table(2, 1)}\n\nBetween them.\n\n# sales\n\n${table(1, 1)}\n`);
    expect(sheets.map((sheet) => sheet.name)).toEqual(["Sales", "sales 2", "Document notes"]);
    expect(sheets[0]!.rows).toEqual([["h0", "h1"], ["0", "0"]]);
    expect(sheets[2]!.rows).toEqual([["Text"], ["Sales"], ["Between them."], ["sales"]]);
  });

  test("without tables one sheet takes the last heading's name and holds every text", () => {
    const sheets = workbookSheets("# Intro\n\nFirst ![a plan](p.png)\nline\n\n```\ncode\n```\n\n# End\n\nsee [the guide](g.md) now\n");
    expect(sheets).toEqual([
      { name: "End", rows: [["Text"], ["Intro"], ["First a plan\nline"], ["code\n"], ["End"], ["see  (g.md) the guide now"]] },
    ]);
    expect(workbookSheets("")).toEqual([{ name: "Sheet", rows: [["Text"]] }]);
  });

  test.each([
    ["a heading of 30 characters keeps its first 24", "abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx"],
    ["forbidden characters become spaces and the ends are trimmed", "[Q1]: totals", "Q1   totals"],
    ["apostrophes leave both ends", "'quoted' name'", "quoted' name"],
    ["control characters are removed", "a\u0001b\u007f", "ab"],
    ["nothing left is Sheet", " [:*?] ", "Sheet"],
    ["a cut never splits a surrogate pair", "x".repeat(23) + "😀", "x".repeat(23)],
    ["a cut that leaves an apostrophe at the end drops it", "x".repeat(23) + "'y", "x".repeat(23)],
  ])("sheet name: %s", (_case, heading, name) => {
    expect(sheetName(heading)).toBe(name);
  });

  test.each([
    ["33 columns", `${table(33, 1)}`, "Tables support up to 1,000 rows and 32 columns."],
    ["1,000 body rows", `${table(1, 1000)}`, "Tables support up to 1,000 rows and 32 columns."],
    ["21 tables", Array.from({ length: 21 }, () => table(1, 1)).join("\n\n"), "Workbook export supports up to 20 tables."],
    ["a cell of 32,768 code points", "😀".repeat(32_768), "An Excel cell exceeds 32,767 characters. Split long paragraphs before exporting."],
  ])("%s fail", (_case, text, message) => {
    expect(() => workbookSheets(text)).toThrow(message);
  });

  test("the largest tables and cells that fit pass", () => {
    expect(workbookSheets(`${table(32, 999)}`)[0]!.rows).toHaveLength(1000);
    expect(workbookSheets(Array.from({ length: 20 }, () => table(1, 1)).join("\n\n"))).toHaveLength(20);
    expect(workbookSheets("😀".repeat(32_767))[0]!.rows[1]![0]).toHaveLength(65_534);
  });
});

describe("presentation sections", () => {
  test("level-1 and level-2 headings open sections; the rest are body entries", () => {
    const text = "# One\n\nsee [the guide](g.md) now and [x]()\n\n### Three\n\n- item\n\n## Two\n\n| a |\n|---|\n| b |\n\n```\nc\n```\n";
    expect(presentationSections(text)).toEqual([
      { title: "One", body: "see the guide (g.md) now and x\n\nThree\n\nitem" },
      { title: "Two", body: "a\n\nb\n\nc\n" },
    ]);
  });

  test("text before the first heading is the Document section; an empty text is one such slide", () => {
    expect(presentationSections("Intro\n\n# \n")).toEqual([{ title: "Document", body: "Intro" }, { title: "Section", body: "" }]);
    expect(presentationSections("")).toEqual([{ title: "Document", body: "" }]);
  });

  test("the 201st slide fails; 200 pass", async () => {
    const headings = (n: number) => Array.from({ length: n }, (_, i) => `# S${i}`).join("\n\n");
    await expect(presentationBytes(headings(201))).rejects.toThrow("Presentation export supports up to 200 slides.");
    await expect(presentationBytes(headings(200))).resolves.toBeInstanceOf(Uint8Array);
  });
});

describe("written files read by LibreOffice", () => {
  let dir: string;
  let csv: (sheet: string) => string;
  let slides: string[];
  const workbook = "# Sales 名前\n\n| Item | 价格 |\n|---|---|\n| A & <B> \"q\" | x\u0001y |\n| `code` | |\n\nA note with [a link](https://e.test/a).\n\n# [Q1]: totals\n\n| q |\n|---|\n| 9 |\n";
  const presentation = `Before 中文\n\n# First\n\nHello\u0002 [site](https://e.test)\n\n## Long\n\n${"y".repeat(601)}\n`;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "quorvalex-office-writers-"));
    writeFileSync(join(dir, "book.xlsx"), workbookBytes(workbook));
    writeFileSync(join(dir, "deck.pptx"), await presentationBytes(presentation));
    // Each sheet into a CSV file of its own (the last filter option, -1).
    const sheets = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
    const [, [pdf]] = await Promise.all([
      convertWithOffice([join(dir, "book.xlsx")], sheets, dir),
      convertWithOffice([join(dir, "deck.pptx")], "pdf", dir),
    ]);
    csv = (sheet) => readFileSync(join(dir, `book-${sheet}.csv`), "utf8");
    slides = execFileSync("pdftotext", [pdf!, "-"]).toString().split("\f").slice(0, -1);
  }, 240_000);

  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  test("every sheet reads back as its table, in UTF-8, without the control character", () => {
    expect(csv("Sales 名前")).toBe('Item,价格\n"A & <B> ""q""",xy\ncode,\n');
    expect(csv("Q1   totals")).toBe("q\n9\n");
    expect(csv("Document notes")).toBe("Text\nSales 名前\nA note with  (https://e.test/a) a link.\n[Q1]: totals\n");
  });

  test("every slide reads back as its title, its body piece and its number", () => {
    const lines = slides.map((slide) => slide.split("\n").filter((line) => line.trim() !== ""));
    expect(lines.map((slide) => slide[0])).toEqual(["Document", "First", "Long", "Long (continued)"]);
    expect(lines[0]).toEqual(["Document", "Before 中文", "1"]);
    expect(lines[1]).toEqual(["First", "Hello site (https://e.test)", "2"]);
    expect(lines[2]!.slice(1, -1).join("")).toBe("y".repeat(600));
    expect(lines[3]).toEqual(["Long (continued)", "y", "4"]);
  });
});
