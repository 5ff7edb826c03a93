// Text as the PDF font can set it: characters the font lacks written as their code, and
// long unbroken runs made breakable without adding any character to the text, so the
// words a reader copies out of the PDF are the document's own.
import { isPdfFontCovered } from "../../shared/pdf-font-coverage";

/** One piece of a text run; "break-all" lets a line end after any of its characters. */
export interface TextPiece {
  text: string;
  wordBreak?: "break-all";
}

const LONG_RUN = /\S{30,}/gu;

/**
 * Tabs as four spaces, control characters dropped, every code point the font cannot show
 * as "[U+" hex "]" with its code added to `unsupported`.
 */
export function sanitizePdfText(text: string, unsupported: Set<string>): string {
  let out = "";
  for (const character of text) {
    const point = character.codePointAt(0)!;
    if (point === 9) out += "    ";
    else if (point === 10 || point === 13 || isPdfFontCovered(point)) out += character;
    else if (point < 32 || (point >= 127 && point <= 159)) continue;
    else {
      const code = point.toString(16).toUpperCase();
      unsupported.add(code);
      out += `[U+${code}]`;
    }
  }
  return out;
}

// Characters beyond the BMP stay pieces of their own: break-all splits by UTF-16 unit.
function breakAll(text: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  for (const part of text.split(/([\u{10000}-\u{10FFFF}])/u)) {
    if (part === "") continue;
    pieces.push(part.length === 2 && part.codePointAt(0)! > 0xffff ? { text: part } : { text: part, wordBreak: "break-all" });
  }
  return pieces;
}

/** The sanitised text cut where it must be breakable: all of it in code, else runs of thirty or more. */
export function breakablePieces(text: string, code: boolean): TextPiece[] {
  if (code) return breakAll(text);
  const pieces: TextPiece[] = [];
  let last = 0;
  for (const match of text.matchAll(LONG_RUN)) {
    if (match.index > last) pieces.push({ text: text.slice(last, match.index) });
    pieces.push(...breakAll(match[0]));
    last = match.index + match[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last) });
  return pieces;
}
