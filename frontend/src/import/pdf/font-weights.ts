// Which of a page's fonts are bold, told by their names: the weight a PDF sets is in the name
// of the face it embeds (Arial-BoldMT, Calibri,Bold, CMBX12), not in the text.
import type { PDFPageProxy } from "pdfjs-dist";

const SUBSET_PREFIX = /^[A-Z]{6}\+/u;
const BOLD_NAME = /bold|black|heavy|demi|[-,]bd|^(?:cm|sf|lm|ec)bx/iu;

export const isBoldFontName = (name: string): boolean => BOLD_NAME.test(name.replace(SUBSET_PREFIX, ""));

/** The ids among `fonts` of the bold fonts the page's rendering has loaded (the document must keep font names). */
export function boldFonts(page: PDFPageProxy, fonts: Iterable<string>): Set<string> {
  const bold = new Set<string>();
  for (const id of new Set(fonts)) {
    const name: unknown = page.commonObjs.has(id) ? (page.commonObjs.get(id) as { name?: unknown }).name : undefined;
    if (typeof name === "string" && isBoldFontName(name)) bold.add(id);
  }
  return bold;
}
