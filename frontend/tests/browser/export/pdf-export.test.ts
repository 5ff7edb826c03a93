// PDF through exportSource and the real pdf.worker, as the Export dialog and the Converter
// run it: the fonts come from the page's own server, the file is read back by Poppler.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { pageForFile } from "../file-page";
import { exportedBytes } from "./exported-bytes";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-pdf-export-" });

test("Letter pages with the text, the page count, the writer's warnings and the notes", async () => {
  const text = "# 报告\n\n| a | b |\n|---|---|\n| 1 | *2* |\n\nSee [site](https://e.test/) and 😀\n";
  const result = await exportedBytes(page, text, "pdf", "LETTER");
  expect(result.error).toBeUndefined();
  expect(result.pageCount).toBe(1);
  expect(result.warnings).toEqual([
    "Italic emphasis uses the upright PDF font.",
    "Unsupported characters use visible Unicode codes (U+1F600).",
    "PDF uses paginated layout. Wide tables split into column groups and repeat the first column.",
    "Preview the PDF and verify its clickable links before sharing.",
    "Clickable external links are included in the PDF. Verify a sample link before sharing.",
  ]);
  const path = join(dir, "letter.pdf");
  writeFileSync(path, Uint8Array.from(result.bytes!));
  execFileSync("qpdf", ["--check", path]);
  expect(execFileSync("pdfinfo", [path]).toString()).toMatch(/Page size:\s+612 x 792 pts/);
  const lines = execFileSync("pdftotext", [path, "-"]).toString().split("\n").map((line) => line.trim()).filter(Boolean);
  expect(lines).toEqual(["报告", "a", "b", "1", "2", "See site (https://e.test/) and [U+1F600]", "1/1"]);
});

test("a formula is drawn in the worker, and its failures reach the caller as sentences", async () => {
  const drawn = await exportedBytes(page, "$$\\sqrt{x}$$\n", "pdf");
  expect(drawn.warnings).toEqual(["Equations render as separate PDF blocks when inline placement cannot be preserved."]);
  const path = join(dir, "formula.pdf");
  writeFileSync(path, Uint8Array.from(drawn.bytes!));
  expect(execFileSync("pdftotext", [path, "-"]).toString().trim()).toBe("1/1");
  expect(await exportedBytes(page, "x", "pdf", "Letter")).toEqual({ error: "Choose A4 or Letter paper." });
  const wide = `|${" c |".repeat(33)}\n|${"---|".repeat(33)}\n`;
  expect(await exportedBytes(page, wide, "pdf")).toEqual({ error: "PDF tables support up to 32 columns." });
});
