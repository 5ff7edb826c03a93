// The text of a page that carries no text of its own, read by text recognition.
import type { PDFPageProxy } from "pdfjs-dist";
import { renderPagePng } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import type { TextRecognition } from "../ocr/text-recognition";

export const NO_READABLE_TEXT = "[No readable text]";
const SCAN_RENDER_SCALE = 1.5;

/** `recognition` is the import's one recognition, so the engine loads once for all pages. */
export async function scannedPageText(page: PDFPageProxy, recognition: TextRecognition, signal?: AbortSignal): Promise<string> {
  const png = await renderPagePng(page, SCAN_RENDER_SCALE, signal);
  try {
    return escapeMarkdownText(await recognition.recognize(png));
  } catch (failure) {
    if (failure instanceof Error && failure.message.startsWith("No readable text")) return NO_READABLE_TEXT;
    throw failure;
  }
}
