// The text of a page that carries no text of its own, read by text recognition.
import type { PDFPageProxy } from "pdfjs-dist";
import { renderPagePng, type PdfGraphicsBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import type { TextRecognition } from "../ocr/text-recognition";

export const NO_READABLE_TEXT = "[No readable text]";
/** The least scale a scan is read at, and the one for a page drawn without a picture (300 dpi). */
const MIN_SCAN_SCALE = 1.5;
const DRAWN_PAGE_SCALE = 300 / 72;

/**
 * Pixels per point at which a scanned page is read: its largest picture's own resolution, so
 * the recognition sees every pixel of the scan and no blur of resampling it down. The
 * rendering keeps within the pixel budget whatever this asks.
 */
export function scanScale(graphics: readonly PdfGraphicsBox[]): number {
  let largest: PdfGraphicsBox | null = null;
  for (const image of graphics) {
    if (image.kind !== "image" || !image.pixelWidth || !image.pixelHeight || image.width <= 0 || image.height <= 0) continue;
    if (!largest || image.width * image.height > largest.width * largest.height) largest = image;
  }
  if (!largest) return DRAWN_PAGE_SCALE;
  return Math.max(MIN_SCAN_SCALE, largest.pixelWidth! / largest.width, largest.pixelHeight! / largest.height);
}

/** `recognition` is the import's one recognition, so the engine loads once for all pages. */
export async function scannedPageText(page: PDFPageProxy, scale: number, recognition: TextRecognition, signal?: AbortSignal): Promise<string> {
  const png = await renderPagePng(page, scale, signal);
  try {
    return escapeMarkdownText(await recognition.recognize(png));
  } catch (failure) {
    if (failure instanceof Error && failure.message.startsWith("No readable text")) return NO_READABLE_TEXT;
    throw failure;
  }
}
