// The PDF job lays the document out and draws it a stretch of pages at a time, asking the
// heading rule itself; pdfmake's own handling of the whole document at once, which lays it
// all out again after every heading the rule moves, must give the same file, however short
// the stretches. Both are read back by Poppler: the pages, their text with its positions, the
// links and the outline.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pdfDocumentDefinition } from "../../../src/export/pdf/pdf-document";
import { pdfJob } from "../../../src/export/pdf/pdf-job";
import { fontedPdfMake, type PdfMake } from "../../../src/export/pdf/pdf-maker";
import { startFontServer, type FontServer } from "./pdf-font-server";

let fonts: FontServer;
let pdfMake: PdfMake;
let dir: string;
beforeAll(async () => {
  fonts = await startFontServer();
  pdfMake = await fontedPdfMake(fonts.workerAddress);
  dir = mkdtempSync(join(tmpdir(), "quorvalex-pdf-parts-"));
}, 120_000);
afterAll(async () => {
  await fonts?.close();
  rmSync(dir, { recursive: true, force: true });
});

/** The file as Poppler reads it: each page's text, and every text box, link and outline entry with its page. */
function readBack(bytes: Uint8Array): { pages: string[]; layout: string } {
  // One name for every file: the reader writes it into the internal links it lists.
  const path = join(dir, "file.pdf");
  writeFileSync(path, bytes);
  const pages = execFileSync("pdftotext", [path, "-"]).toString().split("\f").slice(0, -1);
  const layout = execFileSync("pdftohtml", ["-xml", "-i", "-stdout", "-q", path]).toString();
  return { pages, layout: layout.slice(layout.indexOf("<page ")) };
}

const words = (n: number) => "word ".repeat(n).trim();
const fence = "`".repeat(3);

// Sections whose lengths vary, so that headings fall at the foot of many pages.
const cases: [string, string][] = [
  [
    "headings alone and several in a row, and one at the very end",
    Array.from({ length: 90 }, (_, i) => (i % 4 === 0 ? `## Part ${i}\n\n### Step ${i}\n\n` : `## Part ${i}\n\n`) + words(8 + ((i * 37) % 70))).join("\n\n") +
      "\n\n# The end",
  ],
  [
    "a heading followed by a table, a long paragraph or code",
    Array.from({ length: 70 }, (_, i) => {
      const body = [
        `| a | b |\n|---|---|\n${Array.from({ length: 2 + ((i * 7) % 30) }, (_, r) => `| ${r} | ${words(r % 5)} |`).join("\n")}`,
        words(60 + ((i * 53) % 200)),
        `${fence}\n${Array.from({ length: 1 + ((i * 11) % 9) }, (_, l) => `line ${l}`).join("\n")}\n${fence}`,
      ][i % 3];
      return `# Chapter ${i}\n\n${body}`;
    }).join("\n\n"),
  ],
  [
    "headings inside quotes and list items, and source pages with links to them",
    Array.from({ length: 160 }, (_, i) =>
      i % 5 === 0
        ? `### Source page ${i}\n\nBack to [the start](#source-page-0) and [a site](https://e.test/${i}).`
        : i % 2 === 0
          ? `## Lead ${i}\n\n> ## Quoted ${i}\n>\n> ${words(5 + ((i * 29) % 60))}`
          : `- #### Item ${i}\n\n  ${words(3 + ((i * 17) % 40))}`,
    ).join("\n\n"),
  ],
  [
    "long tables, lists and quotes, cut between their rows, items and paragraphs",
    [
      `## Table\n\n| n | text |\n|---|---|\n${Array.from({ length: 150 }, (_, r) => `| ${r} | ${words(1 + ((r * 13) % 30))} |`).join("\n")}`,
      Array.from({ length: 120 }, (_, i) => (i % 3 === 1 ? `- #### Listed ${i}\n\n  ${words(2 + ((i * 31) % 50))}` : `- ${words(1 + ((i * 23) % 40))}`)).join("\n"),
      Array.from({ length: 60 }, (_, i) => (i % 3 === 2 ? `> ### Quoted ${i}\n>\n> ${words(4 + ((i * 19) % 60))}` : `> ${words(3 + ((i * 41) % 70))}`)).join("\n>\n"),
      Array.from({ length: 100 }, (_, i) => `${i + 1}. ${words(1 + ((i * 29) % 45))}`).join("\n"),
    ].join("\n\n"),
  ],
  [
    "many short sections",
    Array.from({ length: 400 }, (_, i) => `## S ${i}\n\n${words(1 + ((i * 7) % 25))}`).join("\n\n"),
  ],
];

// A stretch that starts inside a table draws the table's header row as a table's first row,
// which pdfmake sets 2.7 points higher than the copy it repeats at the top of a page; the rows
// under it stand where they stood.
const withoutHeaderTops = (layout: string) => layout.replace(/<text top="\d+"([^>]*)><b>(n|text)<\/b>/g, "<text$1><b>$2</b>");

// Stretches of the usual length (the whole of these texts), of a page, and of a few pages.
const STRETCHES = [{}, { pages: 1, firstUnits: 1 }, { pages: 3, firstUnits: 5 }];

/** The texts of a Markdown text's headings, plain or inside a quote or a list item. */
const headingTexts = (text: string) => new Set([...text.matchAll(/^(?:> |- )?#{1,6} (.+)$/gm)].map((match) => match[1]!.trim()));

test.each(cases)("%s: the same pages as pdfmake's own handling of the rule, and no page but the last ends with a heading", async (_case, text) => {
  const { document } = pdfDocumentDefinition(text);
  const ruled = readBack(await pdfMake.createPdf(document).getBuffer());
  const { document: unruled } = pdfDocumentDefinition(text);
  delete unruled.pageBreakBefore;
  // The rule moves headings here: without it the pages differ.
  expect(readBack(await pdfMake.createPdf(unruled).getBuffer()).pages).not.toEqual(ruled.pages);
  let placed = ruled;
  for (const stretch of STRETCHES) {
    const result = await pdfJob({ text }, fonts.workerAddress, stretch);
    placed = readBack(result.bytes);
    expect({ stretch, pages: result.pageCount }).toEqual({ stretch, pages: ruled.pages.length });
    expect(placed.pages).toEqual(ruled.pages);
    expect(withoutHeaderTops(placed.layout)).toBe(withoutHeaderTops(ruled.layout));
  }
  // Each page's last line of text above its footer; headings in a row move together.
  const headings = headingTexts(text);
  const lastLines = placed.pages.map((page) => page.split("\n").map((line) => line.trim()).filter(Boolean).slice(-2, -1)[0] ?? "");
  expect(lastLines.slice(0, -1).filter((line) => headings.has(line))).toEqual([]);
});

test("a text of headings alone is laid out as it comes: no heading leads into text, so none moves", async () => {
  const text = Array.from({ length: 150 }, (_, i) => `## Heading ${i}`).join("\n\n");
  const { document: unruled } = pdfDocumentDefinition(text);
  delete unruled.pageBreakBefore;
  const expected = readBack(await pdfMake.createPdf(unruled).getBuffer()).pages;
  expect(expected.length).toBeGreaterThan(3);
  expect(readBack((await pdfJob({ text }, fonts.workerAddress)).bytes).pages).toEqual(expected);
});
