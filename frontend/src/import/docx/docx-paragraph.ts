// One DOCX paragraph as a Markdown block: a heading by its outline level or style chain, a
// list item numbered as the document numbers it, a code line, or plain text with hard breaks.
import { attribute, childElements, childPath, firstChild } from "../xml/xml-lookups";
import { HEADING_ID, outlineHeading, type DocxContext } from "./docx-context";
import { inlineText, isInlineCodeStyled, isMonospaceRun, longestBacktickRun, rawContent } from "./docx-inline";
import { boundedInteger } from "./docx-vocabulary";

const STYLE_STEPS = 10;

function headingLevel(properties: Element | undefined, context: DocxContext): number | null {
  const { w } = context;
  const own = outlineHeading(properties, w);
  if (own !== null) return own;
  let id = attribute(childPath(properties, w, "pStyle"), w, "val");
  for (let step = 0; step < STYLE_STEPS && id !== null; step++) {
    const digit = HEADING_ID.exec(id)?.[1];
    if (digit !== undefined) return Number(digit);
    const style = context.styles.get(id);
    if (!style) return null;
    if (style.level !== null) return style.level;
    id = style.basedOn;
  }
  return null;
}

function listItem(numId: string, level: number, text: string, context: DocxContext): string {
  const definition = context.numbering.get(numId)?.get(level);
  let counters = context.counters.get(numId);
  if (!counters) context.counters.set(numId, (counters = new Map()));
  const count = counters.has(level) ? counters.get(level)! + 1 : (definition?.start ?? 1);
  counters.set(level, count);
  for (const deeper of [...counters.keys()]) if (deeper > level) counters.delete(deeper);

  const marker = definition?.ordered ? `${count}. ` : "- ";
  const indent = level === 0 ? 0 : (context.textColumns.get(level - 1) ?? 4 * level);
  const column = indent + marker.length;
  context.textColumns.set(level, column);
  return " ".repeat(indent) + marker + text.replace(/\n/g, `\n${" ".repeat(column)}`);
}

/** The paragraph's block; empty when it has no text. */
export function paragraphBlock(paragraph: Element, context: DocxContext): string {
  const { w } = context;
  let text = "";
  for (let child = paragraph.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 1) text += inlineText(child as Element, context);
  }
  text = text.trim();
  const properties = firstChild(paragraph, w, "pPr");
  const heading = headingLevel(properties, context);
  // A heading is one line in Markdown: its breaks become spaces.
  if (heading !== null) return text === "" ? "" : `${"#".repeat(heading)} ${text.replace(/\s*\n\s*/g, " ")}`;
  const numbering = childPath(properties, w, "numPr");
  const numId = attribute(childPath(numbering, w, "numId"), w, "val");
  if (numbering && numId !== null && numId !== "" && numId !== "0") {
    const level = boundedInteger(attribute(childPath(numbering, w, "ilvl"), w, "val"), 0, 8) ?? 0;
    return listItem(numId, level, text, context);
  }
  return text.replace(/\n/g, "  \n");
}

/** The raw line of a paragraph written wholly in a monospace font, or null. */
export function codeLine(paragraph: Element, w: string): string | null {
  const runs = childElements(paragraph, w, "r");
  if (runs.length === 0 || runs.some((run) => !isMonospaceRun(run, w) || isInlineCodeStyled(run, w))) return null;
  return runs.map((run) => rawContent(run, w)).join("");
}

export function codeBlock(lines: readonly string[]): string {
  const fence = "`".repeat(Math.max(3, ...lines.map((line) => longestBacktickRun(line) + 1)));
  return `${fence}\n${lines.join("\n")}\n${fence}`;
}
