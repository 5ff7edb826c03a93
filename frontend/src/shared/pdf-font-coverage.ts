// The code points the PDF font can show (both faces), as read from the font files when the
// front end is built. The PDF writer and the PDF review share the one table.
import ranges from "virtual:pdf-font-coverage";

export const pdfFontCoverage = ranges;

export function isPdfFontCovered(codePoint: number): boolean {
  let low = 0;
  let high = ranges.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const [first, last] = ranges[middle]!;
    if (codePoint < first) high = middle - 1;
    else if (codePoint > last) low = middle + 1;
    else return true;
  }
  return false;
}
