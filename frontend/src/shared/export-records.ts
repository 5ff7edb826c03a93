// The records that pass between the callers of export (the Writer's Export dialog, the
// Converter) and the format writers.

/** Output-format identifiers, exact lower-case text; "images" is a ZIP of PNG pages. */
export type OutputFormat = "md" | "txt" | "html" | "docx" | "pdf" | "xlsx" | "pptx" | "images" | "json";

export type PaperSize = "A4" | "LETTER";
export const DEFAULT_PAPER: PaperSize = "A4";

/** 16 MiB: the largest output any writer, `exportSource` or the native side accepts. */
export const OUTPUT_LIMIT_BYTES = 16_777_216;

export interface ExportOptions {
  signal?: AbortSignal;
  /** Absent means "A4". */
  paper?: PaperSize;
  progress?: (text: string) => void;
}

/** A most number of pages, and the sentence that refuses a document with more. */
export interface PageLimit {
  pages: number;
  failure: string;
}

/** The one message a format worker receives. */
export interface ExportRequest {
  text: string;
  format: OutputFormat;
  paper: PaperSize;
  /** PDF only: refuse, before the whole document is laid out, a PDF of more pages. */
  pageLimit?: PageLimit;
}

/** What every format writer hands back; `pageCount` for PDF only. */
export interface ExportResult {
  bytes: Uint8Array;
  warnings: string[];
  pageCount?: number;
}

/** One export-history entry. Readers rely only on `path`, `format` and `createdAt` being texts. */
export interface ExportRecord {
  path: string;
  format: string;
  createdAt: string;
  bytes: number;
  pageCount?: number;
  warnings: string[];
}
