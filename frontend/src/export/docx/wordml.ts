// Text, runs and paragraphs of WordprocessingML. Run properties follow the schema's order
// (character style, fonts, bold, italic), which stricter readers than ours insist on.
import { CONTROL_CHARACTER_CLASS, withoutControlCharacters } from "../../shared/control-characters";

export const INLINE_CODE_STYLE = "QuorvalexInlineCode";
export const CODE_FONT = "Consolas";

// Most text needs no change at all; one test spares it five passes.
const NEEDS_ESCAPE = new RegExp(`[${CONTROL_CHARACTER_CLASS}&<>"]`);

/** Text for a run or an attribute: forbidden characters removed, markup characters escaped. */
export function escapeWordText(text: string): string {
  if (!NEEDS_ESCAPE.test(text)) return text;
  return withoutControlCharacters(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

export interface RunMarks {
  bold: boolean;
  italic: boolean;
  code?: "inline" | "block";
}

const PLAIN: RunMarks = { bold: false, italic: false };

function runProperties(marks: RunMarks): string {
  let properties = "";
  if (marks.code === "inline") properties += `<w:rStyle w:val="${INLINE_CODE_STYLE}"/>`;
  if (marks.code) properties += `<w:rFonts w:ascii="${CODE_FONT}" w:hAnsi="${CODE_FONT}"/>`;
  if (marks.bold) properties += "<w:b/>";
  if (marks.italic) properties += "<w:i/>";
  return properties ? `<w:rPr>${properties}</w:rPr>` : "<w:rPr/>";
}

/** One run of text (an empty `w:rPr` is still written). */
export function textRun(text: string, marks: RunMarks = PLAIN): string {
  return `<w:r>${runProperties(marks)}<w:t xml:space="preserve">${escapeWordText(text)}</w:t></w:r>`;
}

export const BREAK_RUN = "<w:r><w:br/></w:r>";

export interface ParagraphProperties {
  style?: string;
  numbering?: { level: number; id: number };
}

/** A paragraph with its properties (an empty `w:pPr` is still written) and its content. */
export function paragraph(properties: ParagraphProperties, content: string): string {
  let inner = "";
  if (properties.style) inner += `<w:pStyle w:val="${properties.style}"/>`;
  if (properties.numbering) {
    inner += `<w:numPr><w:ilvl w:val="${properties.numbering.level}"/><w:numId w:val="${properties.numbering.id}"/></w:numPr>`;
  }
  return `<w:p>${inner ? `<w:pPr>${inner}</w:pPr>` : "<w:pPr/>"}${content}</w:p>`;
}
