// One DOCX paragraph as a Markdown block: a heading by its outline level or style chain, a
// list item numbered as the document numbers it, a code line, or plain text with hard breaks.
import { attribute, childPath, firstChild } from "../xml/xml-lookups";
import { HEADING_ID, listPlace, outlineHeading, STYLE_STEPS, type DocxContext, type ListLevel, type ListPlace } from "./docx-context";
import { escapeLineStarts } from "../escape-markdown-text";
import { inlineMarkdown, isInlineCodeStyled, isMonospaceRun, longestBacktickRun, rawContent } from "./docx-inline";
import { equations, mathTex, OFFICE_MATH_NS } from "./office-math-tex";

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

/**
 * Where a paragraph stands in a list: its own numbering properties, else its style chain's,
 * else the list a built-in list style draws even without a numbering part.
 */
function paragraphList(properties: Element | undefined, context: DocxContext): { place: ListPlace; fallback?: ListLevel } | null {
  const own = listPlace(properties, context.w);
  if (own) return own.numId === "" || own.numId === "0" ? null : { place: own };
  let id = attribute(childPath(properties, context.w, "pStyle"), context.w, "val");
  for (let step = 0; step < STYLE_STEPS && id !== null; step++) {
    const style = context.styles.get(id);
    if (!style) return null;
    const fallback = style.list ?? undefined;
    if (style.numbering) return style.numbering.numId === "0" ? null : { place: style.numbering, fallback };
    if (style.list) return { place: { numId: `style:${id}`, level: style.list.level }, fallback };
    id = style.basedOn;
  }
  return null;
}

function listItem({ numId, level }: ListPlace, text: string, context: DocxContext, fallback?: ListLevel): string {
  const definition = context.numbering.get(numId)?.get(level) ?? fallback;
  let counters = context.counters.get(numId);
  if (!counters) context.counters.set(numId, (counters = new Map()));
  const count = counters.has(level) ? counters.get(level)! + 1 : (definition?.start ?? 1);
  counters.set(level, count);
  for (const deeper of [...counters.keys()]) if (deeper > level) counters.delete(deeper);

  // Under the nearest open item above; with none open the item starts the line, since four
  // blanks before it would make it code.
  let indent: number | null = null;
  for (let above = level - 1; above >= 0 && indent === null; above--) indent = context.textColumns.get(above) ?? null;
  // A deeper item that starts the line takes other markers, or it would join the list of the
  // items above the paragraph that closed its own, and the preview would number it on.
  const orphan = level > 0 && indent === null;
  const marker = definition?.ordered ? `${count}${orphan ? ")" : "."} ` : orphan ? "+ " : "- ";
  indent ??= 0;
  const column = indent + marker.length;
  context.textColumns.set(level, column);
  return " ".repeat(indent) + marker + text.replace(/\n/g, `\n${" ".repeat(column)}`);
}

// Children that leave a paragraph's look as it is: with only these beside it, an equation
// stands on its own line, as a display formula.
const INVISIBLE = new Set(["pPr", "bookmarkStart", "bookmarkEnd", "proofErr", "permStart", "permEnd"]);

/** The paragraph's children (after a drop cap's), in groups: runs of inline content, and display equations. */
function contentGroups(paragraph: Element, w: string, lead: Element | undefined): (Element[] | Element)[] {
  const children = [...(lead ? Array.from(lead.children) : []), ...Array.from(paragraph.children)];
  const alone = children.every(
    (child) => (child.namespaceURI === w && INVISIBLE.has(child.localName)) || (child.namespaceURI === OFFICE_MATH_NS && child.localName === "oMath"),
  );
  const groups: (Element[] | Element)[] = [];
  for (const child of children) {
    if (child.namespaceURI === OFFICE_MATH_NS && (alone || child.localName === "oMathPara")) groups.push(...equations(child));
    else if (Array.isArray(groups.at(-1))) (groups.at(-1) as Element[]).push(child);
    else groups.push([child]);
  }
  return groups;
}

/** A heading's text whose closing run of number signs, found from its end, is made literal. */
function withoutClosingSequence(line: string): string {
  let at = line.length;
  while (at > 0 && line[at - 1] === "#") at--;
  const closes = at < line.length && (at === 0 || line[at - 1] === " " || line[at - 1] === "\t");
  return closes ? `${line.slice(0, at)}\\${line.slice(at)}` : line;
}

function textBlock(text: string, properties: Element | undefined, context: DocxContext): string {
  const heading = headingLevel(properties, context);
  // A heading is one line in Markdown: each blank run that holds a break becomes one space
  // (the runs are matched whole, so a long run without a break is passed over in one step); a
  // closing run of number signs would be read as the heading's own end.
  if (heading !== null) {
    context.textColumns.clear();
    const line = text.replace(/\s+/g, (run) => (run.includes("\n") ? " " : run));
    return text === "" ? "" : `${"#".repeat(heading)} ${withoutClosingSequence(line)}`;
  }
  const list = paragraphList(properties, context);
  if (list) return listItem(list.place, text, context, list.fallback);
  // A heading or any other block closes the lists: an item after it cannot stand under an earlier one.
  context.textColumns.clear();
  return text.replace(/\n/g, "  \n");
}

/**
 * The paragraph's blocks, joined by blank lines; empty when it has no text. A drop cap's
 * paragraph, given as `lead`, starts its text.
 */
export function* paragraphBlock(paragraph: Element, context: DocxContext, lead?: Element): Generator<void, string, undefined> {
  const properties = firstChild(paragraph, context.w, "pPr");
  const blocks: string[] = [];
  let first = true;
  for (const group of contentGroups(paragraph, context.w, lead)) {
    if (!Array.isArray(group)) {
      const tex = mathTex(group);
      if (tex !== "") blocks.push(context.inCell ? `$${tex}$` : `$$\n${tex}\n$$`);
      continue;
    }
    const text = escapeLineStarts((yield* inlineMarkdown(group, context)).trim());
    if (text === "") continue;
    blocks.push(first ? textBlock(text, properties, context) : text.replace(/\n/g, "  \n"));
    first = false;
  }
  return blocks.join("\n\n");
}

// Containers a paragraph's runs may stand in: revisions, links, smart tags, fields, controls.
const RUN_CONTAINERS = new Set(["ins", "moveTo", "hyperlink", "smartTag", "fldSimple", "sdt", "sdtContent", "customXml"]);

function paragraphRuns(parent: Element, w: string, runs: Element[] = []): Element[] {
  for (let child = parent.firstElementChild; child; child = child.nextElementSibling) {
    if (child.namespaceURI !== w) continue;
    if (child.localName === "r") runs.push(child);
    else if (RUN_CONTAINERS.has(child.localName)) paragraphRuns(child, w, runs);
  }
  return runs;
}

/** The raw line of a paragraph written wholly in a monospace font, or null. */
export function codeLine(paragraph: Element, context: DocxContext): string | null {
  const { w } = context;
  const runs = paragraphRuns(paragraph, w);
  if (runs.length === 0 || runs.some((run) => !isMonospaceRun(run, context) || isInlineCodeStyled(run, w))) return null;
  return runs.map((run) => rawContent(run, w)).join("");
}

export function codeBlock(lines: readonly string[]): string {
  const fence = "`".repeat(Math.max(3, ...lines.map((line) => longestBacktickRun(line) + 1)));
  return `${fence}\n${lines.join("\n")}\n${fence}`;
}
