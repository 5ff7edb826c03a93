// XLSX and PPTX through exportSource and a real export worker (PptxGenJS loaded inside the
// worker); the files are read back by unzip.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { pageForFile } from "../file-page";
import { exportedBytes } from "./exported-bytes";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-office-export-" });


function entry(bytes: number[], name: string, part: string): string {
  const path = join(dir, name);
  writeFileSync(path, Uint8Array.from(bytes));
  return execFileSync("unzip", ["-p", path, part]).toString();
}

test("a workbook and a presentation are written in the worker with their notes", async () => {
  const text = "# Sales\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![plan](p.png)\n";
  const book = await exportedBytes(page, text, "xlsx");
  expect(book.warnings).toEqual([
    "Images are represented by captions in this format.",
    "Tables become worksheets; other text is kept in Document notes. Layout and formatting are simplified.",
  ]);
  expect(entry(book.bytes!, "book.xlsx", "xl/workbook.xml")).toContain('<sheet name="Sales" sheetId="1" r:id="r1"/><sheet name="Document notes"');
  const deck = await exportedBytes(page, text, "pptx");
  expect(deck.warnings).toEqual(["Images are represented by captions in this format.", "Tables become text on slides."]);
  expect(entry(deck.bytes!, "deck.pptx", "ppt/slides/slide1.xml")).toContain("Sales");
});

test("a writer's limit reaches the caller as its sentence", async () => {
  const headings = Array.from({ length: 201 }, (_, i) => `# S${i}`).join("\n\n");
  expect(await exportedBytes(page, headings, "pptx")).toEqual({ error: "Presentation export supports up to 200 slides." });
});
