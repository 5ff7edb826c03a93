// A text shape's paragraphs as Markdown blocks: bulleted and numbered paragraphs become list
// items, nested by their level, and the rest stay paragraphs of their own.
import { attribute, firstChild } from "../xml/xml-lookups";
import { officeText } from "./office-xml";

type ListKind = "bullet" | "number";

export interface SlideParagraph {
  text: string;
  list: ListKind | null;
  level: number;
  start: number;
}

// PowerPoint's levels run from 0 to 8.
const MAX_LEVEL = 8;
// The placeholders whose text the slide master bullets unless a paragraph turns it off:
// content placeholders (no type, or "obj"); titles, subtitles and "body" text do not bullet
// in the masters programs write.
const BULLETED_PLACEHOLDERS = new Set(["", "obj"]);

/** Whether a shape's paragraphs carry the master's bullets when they set none themselves. */
export function inheritsBullets(placeholder: Element | undefined): boolean {
  return placeholder !== undefined && BULLETED_PLACEHOLDERS.has(attribute(placeholder, null, "type") ?? "");
}

function wholeNumber(value: string | null, fallback: number, max: number): number {
  const number = Number(value);
  return value !== null && Number.isInteger(number) && number >= 0 ? Math.min(number, max) : fallback;
}

/** A paragraph's list kind, level and first number from its own properties or the shape's default. */
export function slideParagraph(paragraph: Element, text: string, bulleted: boolean): SlideParagraph {
  const properties = firstChild(paragraph, null, "pPr");
  const level = wholeNumber(properties?.getAttribute("lvl") ?? null, 0, MAX_LEVEL);
  let list: ListKind | null = bulleted ? "bullet" : null;
  let start = 1;
  const numbering = properties && firstChild(properties, null, "buAutoNum");
  if (properties && firstChild(properties, null, "buNone")) list = null;
  else if (numbering) {
    list = "number";
    start = Math.max(1, wholeNumber(numbering.getAttribute("startAt"), 1, 32_767));
  } else if (properties && (firstChild(properties, null, "buChar") || firstChild(properties, null, "buBlip"))) list = "bullet";
  return { text, list, level, start };
}

interface OpenList {
  kind: ListKind;
  level: number;
  /** The column of its markers and the column of its last item's text. */
  markers: number;
  content: number;
  next: number;
}

/** The shape's blocks: each plain paragraph alone, each run of list paragraphs one list. */
export function shapeBlocks(paragraphs: readonly SlideParagraph[]): { text: string; list: boolean }[] {
  const blocks: { text: string; list: boolean }[] = [];
  const open: OpenList[] = [];
  let lines: string[] = [];
  const closeList = () => {
    if (lines.length > 0) blocks.push({ text: lines.join("\n"), list: true });
    lines = [];
    open.length = 0;
  };
  for (const paragraph of paragraphs) {
    const text = officeText(paragraph.text);
    if (paragraph.list === null) {
      closeList();
      blocks.push({ text, list: false });
      continue;
    }
    while (open.length > 0 && open.at(-1)!.level > paragraph.level) open.pop();
    let list = open.at(-1);
    if (list?.level === paragraph.level && list.kind !== paragraph.list) {
      open.pop();
      list = undefined;
    }
    if (list === undefined || list.level < paragraph.level) {
      const parent = open.at(-1);
      const markers = parent?.content ?? 0;
      list = { kind: paragraph.list, level: paragraph.level, markers, content: markers, next: paragraph.start };
      open.push(list);
    }
    const marker = list.kind === "number" ? `${list.next++}. ` : "- ";
    lines.push(`${" ".repeat(list.markers)}${marker}${text}`);
    list.content = list.markers + marker.length;
  }
  closeList();
  return blocks;
}
