// The "images" format: every page of the document's PDF as a PNG picture, in one ZIP.
import { zipSync } from "fflate";
import { loadPdf, renderPagePng } from "../../shared/pdf";
import type { ExportOptions, ExportResult, PaperSize } from "../../shared/export-records";
import { throwIfAborted } from "../../page/conversion-runtime";
import { writePdf } from "../export-task";

const MAX_PAGES = 30;
const MAX_PNG_BYTES = 15_728_640;
export const TOO_MANY_PAGES = "Image export supports up to 30 pages.";
export const PNG_TOO_LARGE = "Image pages exceed 15 MiB. Export fewer pages.";

const entryName = (page: number) => `page-${String(page).padStart(3, "0")}.png`;

/** The ZIP of the pages of `pdfBytes` as PNG pictures, stored without compression. */
export async function pagesZip(pdfBytes: Uint8Array, options: ExportOptions = {}): Promise<Uint8Array> {
  const { signal } = options;
  const { pdf, release } = await loadPdf(pdfBytes, { signal });
  try {
    if (pdf.numPages > MAX_PAGES) throw new Error(TOO_MANY_PAGES);
    const entries: Record<string, Uint8Array> = {};
    let total = 0;
    for (let number = 1; number <= pdf.numPages; number++) {
      throwIfAborted(signal);
      options.progress?.(`Rendering image · page ${number} of ${pdf.numPages}`);
      const page = await pdf.getPage(number);
      try {
        const png = await renderPagePng(page, 1.5, signal);
        total += png.length;
        if (total > MAX_PNG_BYTES) throw new Error(PNG_TOO_LARGE);
        entries[entryName(number)] = png;
      } finally {
        page.cleanup();
      }
    }
    throwIfAborted(signal);
    return zipSync(entries, { level: 0 });
  } finally {
    await release();
  }
}

export async function imagePages(text: string, paper: PaperSize = "A4", options: ExportOptions = {}): Promise<ExportResult> {
  // The PDF's pages are counted before they are all laid out; the opened PDF is counted
  // again, since the heading rule can add pages after that count.
  const pdf = await writePdf(text, paper, options, { pages: MAX_PAGES, failure: TOO_MANY_PAGES });
  return { bytes: await pagesZip(pdf.bytes, options), warnings: pdf.warnings };
}
