// The text inside a DOCX paragraph as Markdown: runs with their emphasis, inline code,
// links, formulas, tabs, breaks and image captions; deleted text, field codes and
// properties dropped.
import { markedMarkdownSteps, type MarkedPiece, type Surroundings } from "../../shared/emphasis-markup";
import { runToEnd } from "../../shared/run-to-end";
import { escapeInlineText } from "../escape-markdown-text";
import { equations, mathTex, OFFICE_MATH_NS } from "./office-math-tex";
import { attribute, childPath, descendants, isElement } from "../xml/xml-lookups";
import { runSwitch, styleValue, type DocxContext } from "./docx-context";
import { chosenBranch, isAlternateContent, isTextShape } from "./docx-shapes";
import { INLINE_CODE_STYLE, isMonospaceFont, RELATIONSHIP_ATTRIBUTE_NS } from "./docx-vocabulary";

const DROPPED = new Set(["del", "moveFrom", "instrText", "pPr", "rPr", "tblPr", "tcPr", "sdtPr", "sdtEndPr"]);

function oneLine(text: string): string {
  return text.replace(/[\r\n]/g, " ");
}

function imageCaption(drawing: Element): string {
  const properties = descendants(drawing, null, "docPr")[0];
  const label = properties?.getAttribute("descr") || properties?.getAttribute("title") || "image";
  return `[Image: ${oneLine(escapeInlineText(label))}]`;
}

interface Marks {
  bold: boolean;
  italic: boolean;
}
const NO_MARKS: Marks = { bold: false, italic: false };

/** A piece of a paragraph; code keeps its raw text until neighbouring code runs are joined. */
interface Piece extends MarkedPiece {
  code?: string;
}

function addText(pieces: Piece[], markdown: string, marks: Marks): void {
  pieces.push({ markdown, ...marks });
}

function addCode(pieces: Piece[], raw: string, marks: Marks): void {
  const last = pieces.at(-1);
  if (last?.code !== undefined && last.bold === marks.bold && last.italic === marks.italic) last.code += raw;
  else pieces.push({ markdown: "", code: raw, atomic: true, ...marks });
}

function collectChildren(element: Element, context: DocxContext, marks: Marks, pieces: Piece[]): void {
  for (let child = element.firstElementChild; child; child = child.nextElementSibling) collect(child, context, marks, pieces);
}

function linkPiece(element: Element, context: DocxContext, marks: Marks, pieces: Piece[]): void {
  const inner: Piece[] = [];
  collectChildren(element, context, marks, inner);
  const target = context.links.get(attribute(element, RELATIONSHIP_ATTRIBUTE_NS, "id") ?? "");
  if (target === undefined) {
    pieces.push(...inner);
    return;
  }
  // Marks the whole link shares stand outside it, so they join the text around it.
  const shared = { bold: inner.every((piece) => piece.bold), italic: inner.every((piece) => piece.italic) };
  const text = runToEnd(
    piecesMarkdown(
      inner.map((piece) => ({ ...piece, bold: piece.bold && !shared.bold, italic: piece.italic && !shared.italic })),
      context,
      LINK_TEXT,
    ),
  ).trim();
  if (text !== "") pieces.push({ markdown: `[${text}](${target})`, atomic: true, ...shared });
}

function collect(element: Element, context: DocxContext, marks: Marks, pieces: Piece[]): void {
  const { w } = context;
  if (element.namespaceURI === OFFICE_MATH_NS) {
    for (const equation of equations(element)) {
      const tex = mathTex(equation);
      if (tex !== "") pieces.push({ markdown: `$${tex}$`, atomic: true, ...NO_MARKS });
    }
    return;
  }
  if (isAlternateContent(element)) {
    const branch = chosenBranch(element);
    if (branch) collectChildren(branch, context, marks, pieces);
    return;
  }
  if (element.namespaceURI !== w || DROPPED.has(element.localName)) return;
  switch (element.localName) {
    case "t":
      return addText(pieces, oneLine(escapeInlineText(element.textContent ?? "")), marks);
    case "tab":
      return addText(pieces, "    ", marks);
    case "br":
    case "cr":
      return addText(pieces, "\n", marks);
    case "drawing":
    case "pict":
      // A text box's text is read after its paragraph (see anchoredBoxes), not as a picture.
      return isTextShape(element, w) ? undefined : addText(pieces, imageCaption(element), marks);
    case "r":
      return runPieces(element, context, pieces);
    case "hyperlink":
      return linkPiece(element, context, marks, pieces);
    default:
      return collectChildren(element, context, marks, pieces);
  }
}

// The parser reads a link's text after its "[" and up to the end of the text.
const LINK_TEXT: Surroundings = { before: "[", after: " " };

function piecesMarkdown(pieces: readonly Piece[], context: DocxContext, around?: Surroundings): Generator<void, string, undefined> {
  return markedMarkdownSteps(
    pieces.map((piece) => (piece.code === undefined ? piece : { ...piece, markdown: codeSpan(piece.code, context) })),
    around,
  );
}

/** The Markdown of a paragraph's content, in steps: its runs with their marks, links, code and formulas. */
export function inlineMarkdown(nodes: readonly Element[], context: DocxContext): Generator<void, string, undefined> {
  const pieces: Piece[] = [];
  for (const node of nodes) collect(node, context, NO_MARKS, pieces);
  return piecesMarkdown(pieces, context);
}

/** A run's text as written, for code: no escaping, tabs and breaks as characters. */
export function rawContent(run: Element, w: string): string {
  let text = "";
  for (let child = run.firstChild; child; child = child.nextSibling) {
    if (isElement(child, w, "t")) text += child.textContent ?? "";
    else if (isElement(child, w, "tab")) text += "\t";
    else if (isElement(child, w, "br") || isElement(child, w, "cr")) text += "\n";
  }
  return text;
}

function runProperty(run: Element, w: string, name: string): Element | undefined {
  return childPath(run, w, "rPr", name);
}

const runStyle = (run: Element, w: string) => attribute(runProperty(run, w, "rStyle"), w, "val");

// Each paragraph's style, looked up once: its properties may stand after thousands of runs.
const paragraphStyles = new WeakMap<Element, string | null>();

/** The style of the paragraph a run stands in, through links, fields and revisions. */
function paragraphStyle(run: Element, w: string): string | null {
  for (let at = run.parentElement; at; at = at.parentElement) {
    if (at.namespaceURI !== w || at.localName !== "p") continue;
    let style = paragraphStyles.get(at);
    if (style === undefined) paragraphStyles.set(at, (style = attribute(childPath(at, w, "pPr", "pStyle"), w, "val")));
    return style;
  }
  return null;
}

/**
 * Whether a run is set in a fixed-pitch font: its own font, else its character style's, else
 * its paragraph style's (an office suite writes a page's code as "Source Text" runs and
 * "Preformatted Text" paragraphs, with no font on the runs themselves).
 */
export function isMonospaceRun(run: Element, context: DocxContext): boolean {
  const { w } = context;
  const font =
    attribute(runProperty(run, w, "rFonts"), w, "ascii") ??
    styleValue(runStyle(run, w), context, (style) => style.font) ??
    styleValue(paragraphStyle(run, w), context, (style) => style.font);
  return isMonospaceFont(font);
}

export function isInlineCodeStyled(run: Element, w: string): boolean {
  return runStyle(run, w) === INLINE_CODE_STYLE;
}

export function longestBacktickRun(text: string): number {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return longest;
}

export function codeSpan(content: string, context: DocxContext): string {
  const fence = "`".repeat(longestBacktickRun(content) + 1);
  const padded = content.trim() === "" ? content : ` ${content} `;
  // In a table cell an unescaped pipe would end the cell, code span or not.
  return fence + (context.inCell ? padded.replace(/\|/g, "\\|") : padded) + fence;
}

/** A mark as the run sets it, else as its character style ("Strong", "Emphasis") does. */
function runMark(run: Element, context: DocxContext, name: "b" | "i"): boolean {
  const { w } = context;
  const own = runSwitch(childPath(run, w, "rPr"), w, name);
  return own ?? styleValue(runStyle(run, w), context, (style) => (name === "b" ? style.bold : style.italic)) ?? false;
}

function runPieces(run: Element, context: DocxContext, pieces: Piece[]): void {
  const { w } = context;
  const marks = { bold: runMark(run, context, "b"), italic: runMark(run, context, "i") };
  if (isInlineCodeStyled(run, w) || isMonospaceRun(run, context)) {
    const raw = rawContent(run, w);
    if (raw !== "") return addCode(pieces, raw, marks);
  }
  collectChildren(run, context, marks, pieces);
}
