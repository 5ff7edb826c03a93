// The chunk "export-task": the one road from a Markdown text to the bytes of an output
// format, for the Writer's Export dialog and for the Converter.
import { runWorker, throwIfAborted } from "../page/conversion-runtime";
import { KeptWorker } from "../page/kept-worker";
import { checkConversionBudget } from "../shared/conversion-budget";
import {
  DEFAULT_PAPER,
  OUTPUT_LIMIT_BYTES,
  type ExportOptions,
  type ExportRequest,
  type ExportResult,
  type OutputFormat,
  type PageLimit,
  type PaperSize,
} from "../shared/export-records";
import { ownFailure } from "./own-failure";
import { exportPreflightNotes } from "./preflight-notes";

export { exportPreflightNotes };

const WORKER_TIME_LIMIT_MS = 60_000;
const TOO_LARGE = "Output exceeds 16 MiB.";

// The PDF worker is kept between jobs: its start (fonts, layout library, formula engine) costs
// the web process seconds, far more than a short document's layout. A few minutes unused ends it.
const PDF_WORKER_IDLE_MS = 180_000;
const pdfWorker = new KeptWorker(() => new Worker(new URL("./pdf/pdf.worker.ts", import.meta.url), { type: "module" }), PDF_WORKER_IDLE_MS);

// Every format but PDF goes to export.worker, started for one job, whose writer table
// (format-writers.ts) refuses what it cannot write. "images" is written by the media chunk,
// not by a worker of its own.
function runExportWorker(request: ExportRequest, options: ExportOptions): Promise<ExportResult> {
  if (request.format === "pdf") return pdfWorker.run<ExportResult>(request, options, WORKER_TIME_LIMIT_MS);
  const worker = new Worker(new URL("./export.worker.ts", import.meta.url), { type: "module" });
  return runWorker<ExportResult>(worker, request, options, WORKER_TIME_LIMIT_MS);
}

function distinct(texts: string[]): string[] {
  return [...new Set(texts)];
}

export async function exportSource(text: string, format: OutputFormat, options: ExportOptions = {}): Promise<ExportResult> {
  try {
    return await writeFormat(text, format, options);
  } catch (failure) {
    throw ownFailure(failure);
  }
}

async function writeFormat(text: string, format: OutputFormat, options: ExportOptions): Promise<ExportResult> {
  throwIfAborted(options.signal);
  checkConversionBudget(text);
  const paper = options.paper ?? DEFAULT_PAPER;
  if (format === "images") {
    const { imagePages } = await import("./images/image-pages");
    return finishExport(await imagePages(text, paper, options), text, format);
  }
  const request: ExportRequest = { text, format, paper };
  return finishExport(await runExportWorker(request, options), text, format);
}

/** The PDF of `text`, as the PDF export writes it, for the formats made from its pages. */
export async function writePdf(text: string, paper: PaperSize, options: ExportOptions, pageLimit?: PageLimit): Promise<ExportResult> {
  const request: ExportRequest = { text, format: "pdf", paper, pageLimit };
  return runExportWorker(request, options);
}

/** A writer's result as exportSource hands it on: within 16 MiB, the notes added, no repeats. */
export function finishExport(result: ExportResult, text: string, format: OutputFormat): ExportResult {
  if (result.bytes.length > OUTPUT_LIMIT_BYTES) throw new Error(TOO_LARGE);
  return { ...result, warnings: distinct([...result.warnings, ...exportPreflightNotes(text, format)]) };
}
