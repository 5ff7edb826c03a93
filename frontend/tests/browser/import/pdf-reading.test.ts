// PDF import on documents of the shapes real files have, printed by LibreOffice, held against
// pdftotext: the words a reader sees come out, in their order, with the tables as tables.
import { beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";
import { FIXTURE_TIMEOUT_MS, wordF1 } from "./pdf-fixtures";
import { onePagePdf } from "../../tools/pdf-bytes";
import {
  CV_ENTRIES,
  ESTIMATE_ITEMS,
  FORM_LABELS,
  MANUAL_COLUMNS,
  MANUAL_TITLE,
  MONTHLY,
  ORDERS,
  RECEIPT,
  RIGHT_TO_LEFT_PARAGRAPHS,
  readingPdfs,
  scannedPage,
  wordRecall,
} from "./reading-fixtures";
import { nativeTesseract } from "../../tools/rendered-pages";

let page: Page;
let folder: string;
let pdfs: Awaited<ReturnType<typeof readingPdfs>>;
pageForFile((opened) => {
  ({ page, dir: folder } = opened);
}, { scratch: "quorvalex-pdf-reading-" });
beforeAll(async () => {
  pdfs = await readingPdfs();
}, FIXTURE_TIMEOUT_MS);

function importPdf(bytes: Buffer): Promise<string> {
  return page.evaluate(async (base64) => {
    const { importSource } = await load("/src/import/import.ts");
    const bytes = [...Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))];
    return (await importSource({ name: "f.pdf", kind: "pdf", text: null, bytes, error: null }, { language: "eng" })) as string;
  }, bytes.toString("base64"));
}

/** The words of the Markdown without page headings, table rules and escapes. */
const readable = (markdown: string) => markdown.replace(/^### Source page \d+$|^\|(?: ?-+ ?\|)+$/gm, "").replace(/\\(.)/g, "$1");

const tableOf = (rows: readonly (readonly string[])[]) =>
  [rows[0]!, rows[0]!.map(() => "---"), ...rows.slice(1)].map((row) => `| ${row.join(" | ")} |`).join("\n");

describe("a spreadsheet printed by LibreOffice Calc", () => {
  test("its bordered sheets with a shaded header row, wrapped cells and 13 columns come out as Markdown tables", async () => {
    const { bytes, text, pdftotext } = pdfs.sheet;
    const markdown = await importPdf(bytes);
    expect(markdown).toContain(tableOf(ORDERS));
    expect(markdown).toContain(tableOf(MONTHLY));
    expect(markdown).not.toContain("![Figure");
    expect(wordRecall(readable(markdown), text)).toBeGreaterThanOrEqual(0.97 * wordRecall(pdftotext, text));
  });
});

test.for([
  ["each filled on its own", " f"],
  ["all in one fill", ""],
] as const)("a grid of a thin rectangle along each cell edge, %s, 13 columns wide, is a table", async ([, eachFill]) => {
  // As some spreadsheet programs print borders: no strokes, one filled rectangle per cell side.
  const [columns, rows, left, top, width, height] = [13, 4, 40, 760, 40, 16];
  const drawing: string[] = ["0 g"];
  for (let r = 0; r <= rows; r++) {
    for (let c = 0; c < columns; c++) drawing.push(`${left + c * width - 0.25} ${top - r * height - 0.25} ${width + 0.5} 0.5 re${eachFill}`);
  }
  for (let c = 0; c <= columns; c++) {
    for (let r = 0; r < rows; r++) drawing.push(`${left + c * width - 0.25} ${top - (r + 1) * height - 0.25} 0.5 ${height + 0.5} re${eachFill}`);
  }
  if (eachFill === "") drawing.push("f");
  const cell = (r: number, c: number) => `r${r}c${c}`;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < columns; c++) drawing.push(`BT /F1 8 Tf ${left + c * width + 3} ${top - (r + 1) * height + 5} Td (${cell(r, c)}) Tj ET`);
  }
  const grid = Array.from({ length: rows }, (_, r) => Array.from({ length: columns }, (_, c) => cell(r, c)));
  expect(await importPdf(onePagePdf(drawing.join("\n")))).toBe(`### Source page 1\n\n${tableOf(grid)}`);
});

describe("documents printed by office programs", () => {
  test("an estimate printed at one size, with shaded bands and a sheet of small print after it, makes no headings and no picture", async () => {
    const { bytes, text, pdftotext } = pdfs.estimate;
    const markdown = await importPdf(bytes);
    // At most the sheets' names, which the print puts above each page.
    expect([...markdown.matchAll(/^#{1,2} (.+)$/gm)].map((match) => match[1]!).filter((heading) => !["Estimate", "Terms"].includes(heading))).toEqual([]);
    expect(markdown).not.toContain("![Figure");
    const page = markdown.split(/^### Source page \d+$/m)[1]!;
    for (const row of ESTIMATE_ITEMS) expect(page).toContain(row.join(" "));
    expect(wordRecall(readable(markdown), text)).toBeGreaterThanOrEqual(0.97 * wordRecall(pdftotext, text));
  });

  test("a manual's title wrapped over two lines is one heading, and its ruled table keeps the shaded header row first", async () => {
    const markdown = await importPdf(pdfs.manual.bytes);
    const blocks = markdown.split("\n\n").slice(1);
    const escaped = (rows: readonly (readonly string[])[]) => tableOf(rows.map((row) => row.map((cell) => cell.replaceAll("_", "\\_"))));
    expect(blocks).toEqual([
      `# ${MANUAL_TITLE}`,
      "The table below lists the columns of the inspection view. Each row names a column, its data type and what it holds.",
      escaped(MANUAL_COLUMNS),
      "After the table the text goes on as before.",
    ]);
  });

  test("right-to-left paragraphs keep their lines and words in order, as pdftotext reads them", async () => {
    const { bytes, text, pdftotext } = pdfs.rightToLeft;
    const blocks = (await importPdf(bytes)).split("\n\n").slice(1);
    expect(blocks).toEqual(RIGHT_TO_LEFT_PARAGRAPHS);
    expect(wordF1(blocks.join(" "), text).pairs).toBeGreaterThanOrEqual(wordF1(pdftotext, text).pairs);
  });

  test("a CV's dates beside what was done stay rows, each date with its whole description", async () => {
    const blocks = (await importPdf(pdfs.cv.bytes)).split("\n\n").slice(1);
    expect(blocks).toEqual(["# Ada Harbor", ...CV_ENTRIES.map((entry) => entry.join(" "))]);
  });
});

test("hyphenated justified text is read in whole words, as pdftotext reads it", async () => {
  const { bytes, text, pdftotext, layoutText } = pdfs.hyphenated;
  // The print does break words at line ends.
  expect(layoutText).toMatch(/\p{L}-\n\s*\p{Ll}/u);
  const markdown = await importPdf(bytes);
  expect(markdown).not.toMatch(/\p{L}- \p{Ll}/u);
  expect(markdown).toContain("Franco-German");
  expect(markdown.split("\n\n").slice(1)).toEqual(text.split(/(?<=valley\.) (?=Engineers confirming the unterschiedlichem measurements of bridge [1-4] )/));
  expect(wordRecall(readable(markdown), text)).toBeGreaterThanOrEqual(0.97 * wordRecall(pdftotext, text));
});

test("a paper's two narrow columns below its full-width title and abstract are read one after the other", async () => {
  const { bytes, text, pdftotext } = pdfs.paper;
  const markdown = await importPdf(bytes);
  expect(markdown).toMatch(/^### Source page 1\n\n# Reading Order Study\n\nAda Harbor and Ben Castle\n\nAbstract\. /);
  const ours = wordF1(readable(markdown), text);
  const yardstick = wordF1(pdftotext, text);
  expect(ours.words).toBeGreaterThanOrEqual(0.97 * yardstick.words);
  expect(ours.pairs).toBeGreaterThanOrEqual(0.97 * yardstick.pairs);
});

test("pages of one form read alike, and a receipt's lines stay lines", async () => {
  const markdown = await importPdf(pdfs.forms.bytes);
  const pages = markdown.split(/^### Source page \d+$/m).slice(1);
  for (const form of pages.slice(0, 2)) {
    expect([...form.matchAll(/^## (.+)$/gm)].map((match) => match[1])).toEqual(FORM_LABELS);
  }
  expect(pages[2]!.trim().split("\n\n")).toEqual(["Corner Market", ...RECEIPT.map(([item, price]) => `${item} ${price}`)]);
});

test("wrapped lines stay one paragraph past a footnote mark, a larger word, indents and list items", async () => {
  const { bytes, text } = pdfs.wrapping;
  const blocks = (await importPdf(bytes)).split("\n\n").slice(1);
  expect(blocks.map(readable)).toEqual(text.split("\n"));
});

test("a page scanned at 150 dpi is read at its own resolution, within 3 points of native Tesseract on the scan", async () => {
  const scan = await scannedPage(folder, 150);
  const ours = wordRecall(readable(await importPdf(scan.bytes)), scan.text);
  const native = wordRecall(nativeTesseract(scan.picture, "eng"), scan.text);
  expect(ours).toBeGreaterThanOrEqual(native - 0.03);
  // Both are readings of the page, not noise.
  expect(native).toBeGreaterThan(0.9);
}, FIXTURE_TIMEOUT_MS);
