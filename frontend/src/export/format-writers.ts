// The writers that export.worker runs, one per output format.
//
// A writer is a FormatWriter: it takes the Markdown text (already within the conversion
// budget) and the job's warning list, and gives the file's bytes. It may push sentences
// onto `warnings` (repeats are removed later) and fails by throwing an Error whose message
// is the sentence the user sees. It runs inside the worker, once per job, so it may keep
// module-level caches but no state between jobs matters. The worker applies the 16 MiB
// output limit afterwards.
//
// To add a format: one module under ./writers/ exporting its FormatWriter, and one line in
// WRITERS loading it. exportSource and the Export dialog need no change. (PDF has a worker
// of its own, and "images" the media chunk: see export-task.ts.)
import type { OutputFormat } from "../shared/export-records";

export type FormatWriter = (text: string, warnings: string[]) => Uint8Array | Promise<Uint8Array>;

export const UNSUPPORTED_FORMAT = "Unsupported export format.";

// Loaded on first use, so a Markdown export never loads the HTML page's formula engine.
const WRITERS: Partial<Record<OutputFormat, () => Promise<FormatWriter>>> = {
  md: async () => (await import("./writers/markdown-writer")).writeMarkdown,
  txt: async () => (await import("./writers/text-writer")).writeText,
  html: async () => (await import("./writers/html-writer")).writeHtml,
  docx: async () => (await import("./docx/docx-export")).writeDocx,
  xlsx: async () => (await import("./office/office")).workbookBytes,
  pptx: async () => (await import("./office/office")).presentationBytes,
};

/** The bytes of `text` written in `format`; throws "Unsupported export format." for a format no writer here knows. */
export async function exportBytes(text: string, format: string, warnings: string[] = []): Promise<Uint8Array> {
  const load = Object.hasOwn(WRITERS, format) ? WRITERS[format as OutputFormat] : undefined;
  if (!load) throw new Error(UNSUPPORTED_FORMAT);
  const write = await load();
  return write(text, warnings);
}
