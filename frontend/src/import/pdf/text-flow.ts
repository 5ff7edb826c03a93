// The free text of a page, line by line, into headings, list items, paragraphs and tables
// of contents.
import type { Box, PdfTextBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import { bottom, union } from "./geometry";
import { joinLines, type Line } from "./group-lines";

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

export function bodySizeOf(boxes: readonly PdfTextBox[]): number {
  const characters = new Map<number, number>();
  for (const box of boxes) {
    const size = Math.round(box.size);
    characters.set(size, (characters.get(size) ?? 0) + [...box.text].length);
  }
  let best = DEFAULT_BODY_SIZE;
  let most = -1;
  for (const [size, count] of characters) if (count > most) [best, most] = [size, count];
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
    const heading = line.size >= 1.22 * O || keys.has(withoutSpace(line.text));
    const listItem = LIST_ITEM.test(line.text);
    const p = paragraph[paragraph.length - 1];
    let separated = false;
    if (p) {
      const gap = line.y - bottom(p);
      const regionBetween = occupied.some((r) => r.y >= bottom(p) - 2 && bottom(r) <= line.y + 2);
      const indented = line.x > p.x + 1.4 * line.size;
      separated = gap > Math.max(0.5 * line.size, G + 0.35 * line.size) || indented || regionBetween;
    }
    if (heading || listItem || separated || titlePage) closeParagraph();
    if (heading) {
      parts.push({ ...union([line]), markdown: `${line.size > 1.8 * O ? "#" : "##"} ${escapeMarkdownText(line.text)}` });
    } else if (listItem) {
      parts.push({ ...union([line]), markdown: escapeMarkdownText(line.text) });
    } else {
      paragraph.push(line);
    }
  }
  closeParagraph();
  closeContents();
  return { parts, tables };
}
