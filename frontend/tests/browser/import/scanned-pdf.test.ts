// A scanned PDF (pages that are pictures only) read by text recognition: one engine for
// the whole import, a section per page, progress page by page.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { typesetPdfs } from "../../tools/rendered-pages";
import { picturePdf } from "../../tools/pdf-bytes";

let harness: Harness;
let folder: string;
beforeAll(async () => {
  harness = await startHarness();
  folder = mkdtempSync(join(tmpdir(), "quorvalex-scanned-pdf-"));
});
afterAll(async () => {
  await harness?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const PAGES = ["The first page speaks of apples.", "The second page speaks of pears.", "The third page speaks of plums."];

test("a scanned three-page PDF imports with a section per page, the models loaded once and only those it needs", async () => {
  // Typeset by LibreOffice, scanned by Poppler at 150 dpi, each page put back as a picture.
  const pdfs = await typesetPdfs(PAGES.map((text, index) => ({ name: `page-${index + 1}`, text })), folder);
  const jpegs = pdfs.map((pdf, index) => {
    execFileSync("pdftoppm", ["-r", "150", "-f", "1", "-l", "1", "-jpeg", "-singlefile", pdf, join(folder, `scan-${index + 1}`)]);
    return readFileSync(join(folder, `scan-${index + 1}.jpg`));
  });
  const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(execFileSync("pdfinfo", [pdfs[0]!]).toString())!;
  const [widthPt, heightPt] = [Number(size[1]), Number(size[2])];
  const pixels = { width: Math.ceil((widthPt * 150) / 72), height: Math.ceil((heightPt * 150) / 72) };
  const scanned = picturePdf(jpegs, widthPt, heightPt, pixels);
  expect(execFileSync("pdftotext", ["-", "-"], { input: scanned }).toString().trim()).toBe("");

  const page = await harness.open();
  const models: string[] = [];
  page.context().on("request", (request) => {
    if (request.url().endsWith(".traineddata.gz")) models.push(new URL(request.url()).pathname);
  });
  const outcome = await page.evaluate(async (bytes) => {
    const { importSource } = await load("/src/import/import.ts");
    const progress: string[] = [];
    // The Writer's limit for one import.
    const signal = AbortSignal.timeout(180_000);
    const markdown: string = await importSource(
      { name: "scan.pdf", kind: "pdf", text: null, bytes, error: null },
      { signal, progress: (text: string) => progress.push(text) },
    );
    return { markdown, progress };
  }, [...scanned]);

  expect(outcome.markdown).toBe(PAGES.map((text, index) => `### Source page ${index + 1}\n\n${text}`).join("\n\n"));
  // Upright pages: no orientation model.
  expect(models.sort()).toEqual(["/ocr/chi_sim.traineddata.gz", "/ocr/eng.traineddata.gz"]);
  const pagesProgress = outcome.progress.filter((text) => !text.startsWith("Recognizing text · "));
  expect(pagesProgress).toEqual([1, 2, 3].flatMap((n) => [`Reading PDF · page ${n} of 3`, `Recognizing PDF · page ${n} of 3`]));
  // Each page's recognition reports rising percentages up to 100 before the next page starts.
  const perPage = outcome.progress.join("\n").split(/Recognizing PDF · page \d of 3\n?/).slice(1);
  for (const texts of perPage) {
    const percents = [...texts.matchAll(/Recognizing text · (\d+)%/g)].map((match) => Number(match[1]));
    expect(percents.at(-1)).toBe(100);
    expect(percents.every((percent, index) => index === 0 || percent > percents[index - 1]!)).toBe(true);
  }
}, 300_000);
