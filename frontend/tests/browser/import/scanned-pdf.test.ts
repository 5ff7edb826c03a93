// A scanned PDF (pages that are pictures only) read by text recognition: one engine for
// the whole import, a section per page, progress page by page.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { typesetPdfs } from "../../tools/rendered-pages";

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

/** A PDF whose pages are JPEG pictures of 72 dpi page size each, with no text of their own. */
function picturePdf(jpegs: readonly Buffer[], widthPt: number, heightPt: number, pixels: { width: number; height: number }): Buffer {
  const objects: Buffer[] = [];
  const kids = jpegs.map((_, index) => `${3 + index * 3} 0 R`).join(" ");
  objects.push(Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"));
  objects.push(Buffer.from(`<< /Type /Pages /Kids [${kids}] /Count ${jpegs.length} >>`));
  jpegs.forEach((jpeg, index) => {
    const page = 3 + index * 3;
    const draw = `q ${widthPt} 0 0 ${heightPt} 0 0 cm /Im0 Do Q`;
    objects.push(Buffer.from(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${widthPt} ${heightPt}] /Resources << /XObject << /Im0 ${page + 2} 0 R >> >> /Contents ${page + 1} 0 R >>`));
    objects.push(Buffer.from(`<< /Length ${draw.length} >>\nstream\n${draw}\nendstream`));
    objects.push(Buffer.concat([
      Buffer.from(`<< /Type /XObject /Subtype /Image /Width ${pixels.width} /Height ${pixels.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${jpeg.length} >>\nstream\n`),
      jpeg,
      Buffer.from("\nendstream"),
    ]));
  });
  const chunks: Buffer[] = [Buffer.from("%PDF-1.4\n")];
  let length = chunks[0]!.length;
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(length);
    const chunk = Buffer.concat([Buffer.from(`${index + 1} 0 obj\n`), object, Buffer.from("\nendobj\n")]);
    chunks.push(chunk);
    length += chunk.length;
  });
  const xref = [`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`, ...offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`)];
  chunks.push(Buffer.from(`${xref.join("")}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`));
  return Buffer.concat(chunks);
}

test("a scanned three-page PDF imports with a section per page, the models loaded once", async () => {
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
