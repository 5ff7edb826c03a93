// The text inside a DOCX paragraph as Markdown: runs with their emphasis, inline code,
// links, tabs, breaks and image captions; deleted text, field codes and properties dropped.
import { escapeOfficeText } from "../office-text";
import { attribute, childPath, descendants, isElement } from "../xml/xml-lookups";
import type { DocxContext } from "./docx-context";
import { INLINE_CODE_STYLE, isMonospaceFont, isSwitchedOn, RELATIONSHIP_ATTRIBUTE_NS } from "./docx-vocabulary";

const DROPPED = new Set(["del", "moveFrom", "instrText", "pPr", "rPr", "tblPr", "tcPr"]);

function oneLine(text: string): string {
  return text.replace(/[\r\n]/g, " ");
}

function imageCaption(drawing: Element): string {
  const properties = descendants(drawing, null, "docPr")[0];
  const label = properties?.getAttribute("descr") || properties?.getAttribute("title") || "image";
  return `[Image: ${oneLine(escapeOfficeText(label))}]`;
}

function childrenText(element: Element, context: DocxContext): string {
  let text = "";
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 1) text += inlineText(child as Element, context);
  }
  return text;
}

/** The Markdown of one element inside a paragraph. */
export function inlineText(element: Element, context: DocxContext): string {
  const { w } = context;
  if (element.namespaceURI !== w || DROPPED.has(element.localName)) return "";
  switch (element.localName) {
    case "t":
      return oneLine(escapeOfficeText(element.textContent ?? ""));
    case "tab":
      return "    ";
    case "br":
    case "cr":
      return "\n";
    case "drawing":
    case "pict":
      return imageCaption(element);
    case "r":
      return runText(element, context);
    case "hyperlink": {
      const text = childrenText(element, context);
      const target = context.links.get(attribute(element, RELATIONSHIP_ATTRIBUTE_NS, "id") ?? "");
      return target !== undefined && text !== "" ? `[${text}](${target})` : text;
    }
    default:
      return childrenText(element, context);
  }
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

export function isMonospaceRun(run: Element, w: string): boolean {
  return isMonospaceFont(attribute(runProperty(run, w, "rFonts"), w, "ascii"));
}

export function isInlineCodeStyled(run: Element, w: string): boolean {
  return attribute(runProperty(run, w, "rStyle"), w, "val") === INLINE_CODE_STYLE;
}

export function longestBacktickRun(text: string): number {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return longest;
}

function codeSpan(content: string, context: DocxContext): string {
  const fence = "`".repeat(longestBacktickRun(content) + 1);
  const padded = content.trim() === "" ? content : ` ${content} `;
  // In a table cell an unescaped pipe would end the cell, code span or not.
  return fence + (context.inCell ? padded.replace(/\|/g, "\\|") : padded) + fence;
}

function isOn(run: Element, w: string, name: string): boolean {
  const property = runProperty(run, w, name);
  return property !== undefined && isSwitchedOn(attribute(property, w, "val"));
}

function runText(run: Element, context: DocxContext): string {
  const { w } = context;
  if (isInlineCodeStyled(run, w) || isMonospaceRun(run, w)) {
    const raw = rawContent(run, w);
    if (raw !== "") return codeSpan(raw, context);
  }
  const text = childrenText(run, context);
  const core = text.trim();
  if (core === "") return text;
  const start = text.length - text.trimStart().length;
  let marked = core;
  if (isOn(run, w, "i")) marked = `*${marked}*`;
  if (isOn(run, w, "b")) marked = `**${marked}**`;
  return text.slice(0, start) + marked + text.slice(start + core.length);
}
