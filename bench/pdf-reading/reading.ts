// Scores pdfText's Markdown on each fixture against the text it holds, beside pdftotext (text
// PDFs) or native Tesseract on the scan's own picture (scanned PDFs), and lists the structure
// it found. Other PDFs are scored against another converter's expected Markdown where one lies
// beside them (a corpus's expected/NAME.md), else against pdftotext's own reading.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import type { Page } from "playwright-core";
import { startHarness } from "../../frontend/tests/browser/harness";
import { wordF1 } from "../../frontend/tests/browser/import/pdf-fixtures";
import { readingPdfs, scannedPage, wordRecall } from "../../frontend/tests/browser/import/reading-fixtures";
import { nativeTesseract } from "../../frontend/tests/tools/rendered-pages";
import { median } from "../export/bench-document";

interface Imported {
  markdown: string;
  /** Milliseconds from the start of the import to each progress text. */
  progress: [number, string][];
  total: number;
}

function importPdf(page: Page, bytes: Buffer): Promise<Imported> {
  return page.evaluate(async (base64) => {
    const { importSource } = await load("/src/import/import.ts");
    const bytes = [...Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))];
    const progress: [number, string][] = [];
    const start = performance.now();
    const markdown: string = await importSource(
      { name: "f.pdf", kind: "pdf", text: null, bytes, error: null },
      { language: "eng", progress: (text: string) => progress.push([performance.now() - start, text]) },
    );
    return { markdown, progress, total: performance.now() - start };
  }, bytes.toString("base64"));
}

/** The text of the Markdown as a reader sees it: no page headings, figure data, table rules or escapes. */
function readable(markdown: string): string {
  return markdown
    .replace(/^### Source page \d+$/gm, "")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/^\|(?: ?-+ ?\|)+$/gm, "")
    .replace(/\]\([^)]*\)/g, "]")
    .replace(/\\(.)/g, "$1");
}

function structure(markdown: string): string {
  const count = (pattern: RegExp) => (markdown.match(pattern) ?? []).length;
  const blocks = markdown.split(/\n{2,}/).filter((block) => !block.startsWith("### Source page"));
  return [
    `${count(/^\|(?: ?-+ ?\|)+$/gm)} tables`,
    `${count(/!\[Figure/g)} figures`,
    `${count(/^#{1,2} /gm)} headings`,
    `${blocks.filter((block) => !/^(?:#|\||!\[|Source links)/.test(block)).length} paragraphs`,
    `${count(/\p{L}- \p{Ll}/gu)} broken words`,
    `${blocks.filter((block) => /^\d+$/.test(block.trim())).length} lone page numbers`,
    `${count(/^Source links:/gm)} link lists`,
    `${count(/[\uE000-\uF8FF]/gu)} private-use characters`,
  ].join(", ");
}

const percent = (value: number) => `${(value * 100).toFixed(1)}%`;

/** What a Markdown text holds, counted alike for ours and for another converter's. */
function shape(markdown: string) {
  const count = (pattern: RegExp) => (markdown.match(pattern) ?? []).length;
  return {
    tableRows: count(/^\|.*\|\s*$/gm) - count(/^\|(?: ?:?-+:? ?\|)+\s*$/gm),
    headings: count(/^#{1,6} (?!Source page \d+$)/gm),
    figures: count(/!\[Figure/g) + count(/<!-- image -->/g),
  };
}

/** The expected Markdown of a corpus file: `expected/NAME.md` beside its folder. */
function expectedOf(file: string): string | null {
  const path = join(dirname(file), "..", "expected", `${basename(file)}.md`);
  return existsSync(path) ? readFileSync(path, "utf8") : null;
}

const expectedText = (markdown: string) => readable(markdown.replace(/<!--[^]*?-->/g, ""));

/** The fixtures printed here and the scanned page, each against the text it holds. */
async function readFixtures(page: Page, folder: string): Promise<void> {
  const [pdfs, scan] = await Promise.all([readingPdfs(), scannedPage(folder, 150, 3)]);
  console.log(`PDF import against the yardsticks (${execFileSync("nproc").toString().trim()} cores)`);
  for (const [name, pdf] of Object.entries(pdfs)) {
    const { markdown } = await importPdf(page, pdf.bytes);
    const ours = readable(markdown);
    console.log(
      `${name}: word recall ${percent(wordRecall(ours, pdf.text))} (pdftotext ${percent(wordRecall(pdf.pdftotext, pdf.text))}),` +
        ` pairs F1 ${percent(wordF1(ours, pdf.text).pairs)} (pdftotext ${percent(wordF1(pdf.pdftotext, pdf.text).pairs)}); ${structure(markdown)}`,
    );
  }

  const imported = await importPdf(page, scan.bytes);
  const sections = imported.markdown.split(/^### Source page \d+$/m).slice(1).map(readable);
  const started = imported.progress.filter(([, text]) => text.startsWith("Recognizing PDF")).map(([at]) => at);
  const laterPages = (imported.total - started[1]!) / (started.length - 1);
  // On one thread like the page's engine; the median of three runs, each loading its models.
  const nativeTimes: number[] = [];
  let native = "";
  for (let run = 0; run < 3; run++) {
    const nativeStart = performance.now();
    native = nativeTesseract(scan.picture, "eng");
    nativeTimes.push(performance.now() - nativeStart);
  }
  const nativeMs = median(nativeTimes);
  console.log(
    `scan 150 dpi: word recall ${percent(wordRecall(sections[0]!, scan.text))} (native Tesseract on the scan ${percent(wordRecall(native, scan.text))}),` +
      ` pairs F1 ${percent(wordF1(sections[0]!, scan.text).pairs)} (native ${percent(wordF1(native, scan.text).pairs)});` +
      ` first page ${started[1]!.toFixed(0)} ms, each later page ${laterPages.toFixed(0)} ms (native on one thread ${nativeMs.toFixed(0)} ms a page, ratio ${(laterPages / nativeMs).toFixed(2)})`,
  );
}

export async function main(heldOut: string[], only = false): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), "quorvalex-bench-reading-"));
  const harness = await startHarness();
  try {
    const page = await harness.open();
    if (!only) await readFixtures(page, folder);

    const rows: string[] = [];
    for (const file of heldOut) {
      const yardstick = execFileSync("pdftotext", [file, "-"], { stdio: ["ignore", "pipe", "ignore"] }).toString();
      const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file]).toString())?.[1] ?? 0);
      if (pages > 50) {
        // The import's page limit: the first 50 pages are read as their own file.
        execFileSync("qpdf", [file, "--pages", ".", "1-50", "--", join(folder, "first-50.pdf")]);
      }
      const bytes = readFileSync(pages > 50 ? join(folder, "first-50.pdf") : file);
      let markdown: string;
      try {
        ({ markdown } = await importPdf(page, bytes));
      } catch (error) {
        rows.push(`| ${basename(file)} | failed: ${(error as Error).message.split("\n")[0]} |`);
        continue;
      }
      const ours = readable(markdown);
      const expected = expectedOf(file);
      const found = shape(markdown);
      if (expected === null) {
        rows.push(
          `| ${basename(file)} | ${percent(wordRecall(ours, yardstick))} of pdftotext's | ${percent(wordF1(ours, yardstick).pairs)} |` +
            ` ${found.tableRows} / – | ${found.headings} / – | ${found.figures} / – |`,
        );
        continue;
      }
      const [wanted, reference] = [shape(expected), expectedText(expected)];
      rows.push(
        `| ${basename(file)} | ${percent(wordRecall(ours, reference))} (pdftotext ${percent(wordRecall(yardstick, reference))}) |` +
          ` ${percent(wordF1(ours, reference).pairs)} (${percent(wordF1(yardstick, reference).pairs)}) |` +
          ` ${found.tableRows} / ${wanted.tableRows} | ${found.headings} / ${wanted.headings} | ${found.figures} / ${wanted.figures} |`,
      );
    }
    if (rows.length > 0) {
      console.log("\nOther PDFs: word recall and pairs F1 against the expected Markdown (else against pdftotext); found / expected");
      console.log("| file | word recall | pairs F1 | table rows | headings | figures |\n| --- | --- | --- | --- | --- | --- |");
      console.log(rows.join("\n"));
    }
  } finally {
    await harness.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
