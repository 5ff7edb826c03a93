// The free text of a page, line by line, into headings, list items, paragraphs and tables
// of contents.
import type { Box, PdfTextBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import { bottom, right, union } from "./geometry";
import { gapsOf, joinLines, type Line } from "./group-lines";

export interface TextPart extends Box {
  markdown: string;
}

export interface FlowContext {
  /** Body size: the size that carries the most characters. */
  bodySize: number;
  titlePage: boolean;
  pageCount: number;
  outlineTitles: readonly string[];
  occupied: readonly Box[];
}

const MIN_LEADER_DOTS = 4;
const LINE_TERMINATOR = /[\n\r\u2028\u2029]/u;
const isSpace = (character: string) => /\s/u.test(character);
const isDigit = (character: string) => character >= "0" && character <= "9";

/**
 * A contents line: a title, four or more leader dots, optional blanks, a page number and
 * optional blanks. Read from the end in one pass: a pattern with a lazy title before the dots
 * tries every split of a long run of dots and takes time by the square of its length.
 */
export function contentsEntry(text: string): { title: string; number: string } | null {
  let end = text.length;
  while (end > 0 && isSpace(text[end - 1]!)) end--;
  let digits = end;
  while (digits > 0 && isDigit(text[digits - 1]!)) digits--;
  if (digits === end) return null;
  let dots = digits;
  while (dots > 0 && isSpace(text[dots - 1]!)) dots--;
  let leader = dots;
  while (leader > 0 && text[leader - 1] === ".") leader--;
  // The title takes at least one character, a dot included.
  const titleEnd = Math.max(leader, 1);
  if (dots - titleEnd < MIN_LEADER_DOTS) return null;
  const title = text.slice(0, titleEnd);
  if (LINE_TERMINATOR.test(title)) return null;
  return { title, number: text.slice(digits, end) };
}
const LIST_ITEM = /^(?:\d+[.)]|[•●▪◦-])\s/u;
const DEFAULT_BODY_SIZE = 12;

/** The characters of `boxes` by size (rounded, unless `exact`), added to `counts`. */
export function countSizes(boxes: readonly PdfTextBox[], counts = new Map<number, number>(), exact = false): Map<number, number> {
  for (const box of boxes) {
    const size = exact ? box.size : Math.round(box.size);
    counts.set(size, (counts.get(size) ?? 0) + [...box.text].length);
  }
  return counts;
}

/** The size that carries the most characters; of equal ones, the first met. */
export function mostUsedSize(counts: ReadonlyMap<number, number>): number {
  let best = DEFAULT_BODY_SIZE;
  let most = -1;
  for (const [size, count] of counts) if (count > most) [best, most] = [size, count];
  return best;
}

/** The share of a page's characters in the document's body size that makes it the page's too. */
const DOCUMENT_SIZE_SHARE = 0.2;

/**
 * The body size of a page: the document's when a fair share of the page is set in it, so
 * that pages of one layout read alike (a form page with more label than value text keeps
 * its labels as headings); else the page's own.
 */
export function bodySizeOf(boxes: readonly PdfTextBox[], documentSize?: number): number {
  const counts = countSizes(boxes);
  const total = [...counts.values()].reduce((sum, count) => sum + count, 0);
  if (documentSize !== undefined && (counts.get(documentSize) ?? 0) >= DOCUMENT_SIZE_SHARE * total) return documentSize;
  return mostUsedSize(counts);
}

/** The lower quarter of the gaps between lines that are closer than one and a half body lines. */
function typicalGap(lines: readonly Line[], bodySize: number): number {
  const gaps: number[] = [];
  for (let index = 1; index < lines.length; index++) {
    const gap = lines[index]!.y - bottom(lines[index - 1]!);
    if (gap >= 0 && gap < 1.5 * bodySize) gaps.push(gap);
  }
  gaps.sort((a, b) => a - b);
  return gaps.length === 0 ? 0 : gaps[Math.floor(gaps.length * 0.25)]!;
}

const withoutSpace = (text: string) => text.replace(/\s+/gu, "");

function contentsTable(lines: readonly Line[], pageCount: number): string {
  const rows = lines.map((line) => {
    const { title, number } = contentsEntry(line.text)!;
    const page = Number(number);
    const target = page >= 1 && page <= pageCount ? `[${page}](#source-page-${page})` : escapeMarkdownText(number);
    return `| ${escapeMarkdownText(title.trim())} | ${target} |`;
  });
  return ["| Original contents | Source page |", "| --- | --- |", ...rows].join("\n");
}

/** The size that carries most of the line's characters: one larger word does not make a heading. */
const mainSize = (line: Line): number => mostUsedSize(countSizes(line.boxes, new Map(), true));

const MAX_HANGING_INDENT = 6;

/** The width of the first word of `line`, in proportion to the characters of its first box. */
function firstWordWidth(line: Line): number {
  const box = line.boxes.reduce((a, b) => (b.x < a.x ? b : a));
  const word = /^\s*\S+/u.exec(box.text)?.[0] ?? "";
  return box.text.length === 0 ? 0 : (box.width * word.length) / box.text.length;
}

/**
 * Whether `line` goes on a paragraph whose first line stands out to the left of the rest
 * (a hanging indent or a list item): its one line so far is a list item, or runs well
 * across `line` and was broken because the first word of `line` had no room left on it.
 */
function hangsUnder(paragraph: readonly Line[], line: Line): boolean {
  if (paragraph.length !== 1) return false;
  const first = paragraph[0]!;
  const measure = Math.max(right(first), right(line));
  if (LIST_ITEM.test(first.text)) return true;
  // An indent of a few characters, not text set flush right.
  const hanging = line.x - first.x <= MAX_HANGING_INDENT * line.size;
  const full = right(first) > line.x + (right(line) - line.x) / 2;
  return hanging && full && right(first) + 0.25 * line.size + firstWordWidth(line) > measure;
}

/** The parts of `lines` (in reading order) and the number of contents tables among them. */
export function flowParts(lines: readonly Line[], context: FlowContext): { parts: TextPart[]; tables: number } {
  const { bodySize: O, titlePage, occupied } = context;
  const keys = new Set(context.outlineTitles.map(withoutSpace));
  const contentsMode = lines.filter((line) => contentsEntry(line.text) !== null).length >= 3;
  const G = typicalGap(lines, O);
  const parts: TextPart[] = [];
  let tables = 0;
  let paragraph: Line[] = [];
  let contents: Line[] = [];
  const closeParagraph = () => {
    if (paragraph.length > 0) parts.push({ ...union(paragraph), markdown: escapeMarkdownText(joinLines(paragraph)) });
    paragraph = [];
  };
  const closeContents = () => {
    if (contents.length > 0) {
      parts.push({ ...union(contents), markdown: contentsTable(contents, context.pageCount) });
      tables++;
    }
    contents = [];
  };
  for (const line of lines) {
    if (contentsMode && contentsEntry(line.text) !== null) {
      closeParagraph();
      contents.push(line);
      continue;
    }
    closeContents();
    const size = mainSize(line);
    const heading = size >= 1.22 * O || keys.has(withoutSpace(line.text));
    const listItem = LIST_ITEM.test(line.text);
    // A line set out in fields (an item and its price, a label and its value) is a row, not prose.
    const row = gapsOf(line).length > 0;
    const p = paragraph[paragraph.length - 1];
    let separated = row || (p !== undefined && gapsOf(p).length > 0);
    if (p) {
      const gap = line.y - bottom(p);
      const regionBetween = occupied.some((r) => r.y >= bottom(p) - 2 && bottom(r) <= line.y + 2);
      const indented = line.x > p.x + 1.4 * line.size && !hangsUnder(paragraph, line);
      // A list item's wrapped lines stand right of its marker; a line under the marker is no part of it.
      const outOfItem = LIST_ITEM.test(paragraph[0]!.text) && line.x <= paragraph[0]!.x + 0.5 * line.size;
      separated ||= gap > Math.max(0.5 * line.size, G + 0.35 * line.size) || indented || outOfItem || regionBetween;
    }
    if (heading || listItem || separated || titlePage) closeParagraph();
    if (heading) {
      parts.push({ ...union([line]), markdown: `${size > 1.8 * O ? "#" : "##"} ${escapeMarkdownText(line.text)}` });
    } else {
      // A list item is read as a paragraph of its own that its wrapped lines join.
      paragraph.push(line);
    }
  }
  closeParagraph();
  closeContents();
  return { parts, tables };
}
