// The text of a page that carries no text of its own.
import type { PDFPageProxy } from "pdfjs-dist";
import type { ImportOptions } from "../../shared/source";

export const NO_READABLE_TEXT = "[No readable text]";

/**
 * Text recognition reads scanned pages; until it is built in, a scanned page is a page
 * without readable text.
 */
export async function scannedPageText(_page: PDFPageProxy, _options: ImportOptions): Promise<string> {
  return NO_READABLE_TEXT;
}
