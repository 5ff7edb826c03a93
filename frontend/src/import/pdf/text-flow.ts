// The free text of a page, line by line, into headings, list items, paragraphs and tables
// of contents.
import { codePointCount } from "../../shared/code-points";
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

/** The size that carries the most characters of `boxes`, exactly. */
function mostUsedExactSize(boxes: readonly PdfTextBox[]): number {
  const counts = new Map<number, number>();
  for (const box of boxes) counts.set(box.size, (counts.get(box.size) ?? 0) + codePointCount(box.text));
  let best = 0;
  let most = -1;
  for (const [size, count] of counts) if (count > most) [best, most] = [size, count];
  return best;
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
const mainSize = (line: Line): number => mostUsedExactSize(line.boxes);

/** The font of the line's longest box. */
const mainFont = (line: Line): string => line.boxes.reduce((a, b) => (codePointCount(b.text) > codePointCount(a.text) ? b : a)).font;

interface OpenHeading {
  part: TextPart;
  lines: Line[];
  size: number;
  font: string;
  level: string;
}

const SECTION_NUMBER = /^\d+(?:\.\d+)*\.?\s/u;

/**
 * Whether heading `line` goes on `heading` as its next wrapped line: the same size and font,
 * the next line down at a line's spacing, under or over it, and no new section number.
 */
function continuesHeading(heading: OpenHeading, line: Line, size: number): boolean {
  const last = heading.lines[heading.lines.length - 1]!;
  const gap = line.y - bottom(last);
  return (
    Math.abs(size - heading.size) <= 0.05 * heading.size &&
    mainFont(line) === heading.font &&
    gap > -0.2 * size &&
    gap < 0.6 * size &&
    line.x < right(heading.part) &&
    right(line) > heading.part.x &&
    !SECTION_NUMBER.test(line.text) &&
    !LIST_ITEM.test(line.text)
  );
}

/** Where the last field of a line starts: its last box after a gap wider than a word space; the line's start when it has none. */
function lastFieldStart(line: Line): number {
  const boxes = [...line.boxes].sort((a, b) => a.x - b.x);
  for (let index = boxes.length - 1; index > 0; index--) {
    if (boxes[index]!.x - right(boxes[index - 1]!) >= 0.8 * line.size) return boxes[index]!.x;
  }
  return line.x;
}

/** Where a line starts, counted inwards from the side its script starts at: a right-to-left line starts at its right end. */
const lineStart = (line: Line): number => (line.rtl ? -right(line) : line.x);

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
  // The heading just made, which the next line may continue.
  let heading: OpenHeading | null = null;
  const closeParagraph = () => {
    if (paragraph.length > 0) {
      parts.push({ ...union(paragraph), markdown: escapeMarkdownText(joinLines(paragraph)) });
      heading = null;
    }
    paragraph = [];
  };
  const closeContents = () => {
    if (contents.length > 0) {
      parts.push({ ...union(contents), markdown: contentsTable(contents, context.pageCount) });
      tables++;
      heading = null;
    }
    contents = [];
  };
  const addHeading = (line: Line, size: number) => {
    const ownEntry = keys.has(withoutSpace(line.text));
    if (heading && !ownEntry && continuesHeading(heading, line, size) && !occupied.some((r) => r.y >= bottom(heading!.part) - 2 && bottom(r) <= line.y + 2)) {
      heading.lines.push(line);
      Object.assign(heading.part, union(heading.lines), { markdown: `${heading.level} ${escapeMarkdownText(joinLines(heading.lines))}` });
      return;
    }
    const level = size > 1.8 * O ? "#" : "##";
    const part = { ...union([line]), markdown: `${level} ${escapeMarkdownText(line.text)}` };
    parts.push(part);
    heading = { part, lines: [line], size, font: mainFont(line), level };
  };
  for (const line of lines) {
    if (contentsMode && contentsEntry(line.text) !== null) {
      closeParagraph();
      contents.push(line);
      continue;
    }
    closeContents();
    const size = mainSize(line);
    const isHeading = size >= 1.22 * O || keys.has(withoutSpace(line.text));
    const listItem = LIST_ITEM.test(line.text);
    // A line set out in fields (an item and its price, a label and its value) is a row, not prose.
    const row = gapsOf(line).length > 0;
    const p = paragraph[paragraph.length - 1];
    const fields = p === undefined ? [] : gapsOf(p);
    // The last field of a row may wrap: a line that starts under it goes on with it.
    const wrapsField = p !== undefined && Math.abs(line.x - lastFieldStart(p)) <= 0.5 * line.size;
    let separated = row || (fields.length > 0 && !wrapsField);
    if (p) {
      const gap = line.y - bottom(p);
      const regionBetween = occupied.some((r) => r.y >= bottom(p) - 2 && bottom(r) <= line.y + 2);
      const indented = lineStart(line) > lineStart(p) + 1.4 * line.size && !(wrapsField || line.rtl || hangsUnder(paragraph, line));
      // A list item's wrapped lines stand right of its marker; a line under the marker is no part of it.
      const outOfItem = LIST_ITEM.test(paragraph[0]!.text) && lineStart(line) <= lineStart(paragraph[0]!) + 0.5 * line.size;
      separated ||= gap > Math.max(0.5 * line.size, G + 0.35 * line.size) || indented || outOfItem || regionBetween;
    }
    if (isHeading || listItem || separated || titlePage) closeParagraph();
    if (isHeading) {
      addHeading(line, size);
    } else {
      // A list item is read as a paragraph of its own that its wrapped lines join.
      paragraph.push(line);
      heading = null;
    }
  }
  closeParagraph();
  closeContents();
  return { parts, tables };
}
