// The text of a page that carries no text of its own, read by text recognition.
import type { PDFPageProxy } from "pdfjs-dist";
import { releaseCanvas, renderToCanvas, viewportWithin, type PdfGraphicsBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import { canvasPicture } from "../ocr/canvas-picture";
import type { ImportOptions } from "../../shared/source";
import { throwIfAborted } from "../../page/conversion-runtime";
import { recognizeText, startTextRecognition } from "../ocr/text-recognition";

export const NO_READABLE_TEXT = "[No readable text]";
/** The least scale a scan is read at. */
const MIN_SCAN_SCALE = 1.5;
/** The engine's working resolution (300 dpi), and the scale of a page drawn without a picture. */
const WORKING_SCALE = 300 / 72;

/**
 * Pixels per point at which a scanned page is read: its largest picture's own resolution, so
 * the recognition sees every pixel of the scan and no blur of resampling it down, up to the
 * engine's working resolution. The rendering keeps within the pixel budget whatever this asks.
 */
export function scanScale(graphics: readonly PdfGraphicsBox[]): number {
  let largest: PdfGraphicsBox | null = null;
  for (const image of graphics) {
    if (image.kind !== "image" || !image.pixelWidth || !image.pixelHeight || image.width <= 0 || image.height <= 0) continue;
    if (!largest || image.width * image.height > largest.width * largest.height) largest = image;
  }
  if (!largest) return WORKING_SCALE;
  const own = Math.max(largest.pixelWidth! / largest.width, largest.pixelHeight! / largest.height);
  return Math.min(WORKING_SCALE, Math.max(MIN_SCAN_SCALE, own));
}

export async function scannedPageText(page: PDFPageProxy, scale: number, options: ImportOptions): Promise<string> {
  await startTextRecognition(options.language);
  throwIfAborted(options.signal);
  const viewport = viewportWithin(page, scale);
  const canvas = await renderToCanvas(page, viewport, options.signal);
  let picture;
  try {
    picture = canvasPicture(canvas, viewport.scale * 72);
  } finally {
    releaseCanvas(canvas);
  }
  try {
    return escapeMarkdownText(await recognizeText(picture, options));
  } catch (failure) {
    if (failure instanceof Error && failure.message.startsWith("No readable text")) return NO_READABLE_TEXT;
    throw failure;
  }
}
