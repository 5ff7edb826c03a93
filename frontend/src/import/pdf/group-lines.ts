// Text lines built from the boxes that share a baseline.
import { ASCENT } from "../../shared/pdf/text-boxes";
import type { Box, PdfTextBox } from "../../shared/pdf";
import { bottom, right, union } from "./geometry";

export interface Line extends Box {
  /** The largest size of its boxes. */
  size: number;
  text: string;
  boxes: PdfTextBox[];
  /** Set in a right-to-left script: read from its right end. */
  rtl: boolean;
}

const CLOSE_SCRIPT = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
const baseline = (b: Box) => b.y + ASCENT * b.height;

const RIGHT_TO_LEFT = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}]/u;
const LEFT_TO_RIGHT = /[\p{L}\p{N}]/u;
const LETTER = /\p{L}/u;

type Direction = "rtl" | "ltr" | "neutral";

const isAsciiLetter = (code: number) => (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
const isAsciiLetterOrDigit = (code: number) => isAsciiLetter(code) || (code >= 48 && code <= 57);

/**
 * How many characters of `text` are right to left, and how many are other strong ones
 * (`strong`, `asciiStrong` for the ASCII ones). ASCII is told by its code, since a pattern
 * run on each character of a line of a million dots holds the page.
 */
function strongCharacters(text: string, strong: RegExp, asciiStrong: (code: number) => boolean): { rtl: number; ltr: number } {
  let rtl = 0;
  let ltr = 0;
  for (let index = 0; index < text.length; ) {
    const code = text.charCodeAt(index);
    if (code < 0x80) {
      if (asciiStrong(code)) ltr++;
      index++;
      continue;
    }
    const character = String.fromCodePoint(text.codePointAt(index)!);
    index += character.length;
    if (RIGHT_TO_LEFT.test(character)) rtl++;
    else if (strong.test(character)) ltr++;
  }
  return { rtl, ltr };
}

/** A box's direction by the most of its strong characters; digits go left to right. */
function directionOf(text: string): Direction {
  const { rtl, ltr } = strongCharacters(text, LEFT_TO_RIGHT, isAsciiLetterOrDigit);
  return rtl > ltr ? "rtl" : ltr > 0 ? "ltr" : "neutral";
}

/** Whether a line of `boxes` is set right to left: more of its strong characters are. */
function isRightToLeft(boxes: readonly PdfTextBox[]): boolean {
  let rtl = 0;
  let ltr = 0;
  for (const box of boxes) {
    const counts = strongCharacters(box.text, LETTER, isAsciiLetter);
    rtl += counts.rtl;
    ltr += counts.ltr;
  }
  return rtl > ltr;
}

/**
 * The boxes of a line in the order they are read. The library gives each box's text in
 * reading order; a right-to-left line's boxes go from its right end, except that a run of
 * left-to-right boxes in it (a Latin name, a number) is read left to right.
 */
function readingOrder(boxes: readonly PdfTextBox[], rtl: boolean): PdfTextBox[] {
  if (!rtl) return [...boxes].sort((a, b) => a.x - b.x);
  const ordered = [...boxes].sort((a, b) => b.x - a.x);
  const directions = ordered.map((box) => directionOf(box.text));
  for (let start = 0; start < ordered.length; start++) {
    if (directions[start] !== "ltr") continue;
    let end = start;
    for (let next = start + 1; next < ordered.length && directions[next] !== "rtl"; next++) if (directions[next] === "ltr") end = next;
    const run = ordered.slice(start, end + 1).reverse();
    ordered.splice(start, run.length, ...run);
    start = end;
  }
  return ordered;
}

/** The blank between two boxes of a line, whichever stands left. */
const gapBetween = (a: Box, b: Box) => Math.max(b.x - right(a), a.x - right(b));

function lineText(boxes: readonly PdfTextBox[], rtl: boolean): string {
  let text = "";
  let previous: PdfTextBox | null = null;
  for (const box of readingOrder(boxes, rtl)) {
    if (previous) {
      const gap = gapBetween(previous, box);
      const lastChar = text.trimEnd().slice(-1);
      const firstChar = box.text.trimStart().charAt(0);
      const spaced =
        gap > 0.17 * Math.min(box.size, previous.size) &&
        !/\s$/u.test(text) &&
        !/^\s/u.test(box.text) &&
        !(CLOSE_SCRIPT.test(lastChar) && CLOSE_SCRIPT.test(firstChar));
      if (spaced) text += " ";
    }
    text += box.text;
    previous = box;
  }
  return text.trim();
}

interface OpenLine {
  box: Box;
  size: number;
  boxes: PdfTextBox[];
}

export function groupLines(textBoxes: readonly PdfTextBox[]): Line[] {
  const ordered = [...textBoxes].sort((a, b) => a.y - b.y || a.x - b.x);
  const lines: OpenLine[] = [];
  // The lines, in the order they were started, that a box from here on may still join. The
  // boxes come top first, and a box's baseline lies more than half its size below its top, so
  // a line whose baseline is at or above the box's top can take no box again: it is dropped.
  const open: OpenLine[] = [];
  for (const box of ordered) {
    const boxBaseline = baseline(box);
    let line: OpenLine | undefined;
    let kept = 0;
    for (let index = 0; index < open.length; index++) {
      const candidate = open[index]!;
      const lineBaseline = baseline(candidate.box);
      if (lineBaseline <= box.y) continue;
      open[kept++] = candidate;
      if (Math.abs(lineBaseline - boxBaseline) < 0.28 * Math.min(candidate.size, box.size)) {
        line = candidate;
        for (index++; index < open.length; index++) open[kept++] = open[index]!;
      }
    }
    open.length = kept;
    if (line) {
      line.box = union([line.box, box]);
      line.size = Math.max(line.size, box.size);
      line.boxes.push(box);
    } else {
      const started = { box: { x: box.x, y: box.y, width: box.width, height: box.height }, size: box.size, boxes: [box] };
      lines.push(started);
      open.push(started);
    }
  }
  return withRaisedMarks(lines.sort((a, b) => a.box.y - b.box.y))
    .map((line) => {
      const rtl = isRightToLeft(line.boxes);
      return { ...line.box, size: line.size, text: lineText(line.boxes, rtl), boxes: line.boxes, rtl };
    })
    .sort((a, b) => a.y - b.y);
}

/** How many lines either side, in order of top, may hold a raised or lowered mark. */
const MARK_NEIGHBOURS = 2;

/**
 * Short runs of smaller type beside `host`'s text, raised or lowered off its baseline: footnote
 * marks or indices, several of which may share their raised baseline across the line.
 */
function isMarkOf(mark: OpenLine, host: OpenLine): boolean {
  const markBaseline = baseline(mark.box);
  return (
    mark.size <= 0.8 * host.size &&
    mark.boxes.every((box) => box.width < 4 * mark.size) &&
    markBaseline >= host.box.y &&
    markBaseline <= bottom(host.box) + 0.3 * host.size &&
    mark.box.x <= right(host.box) + host.size &&
    right(mark.box) >= host.box.x - host.size
  );
}

/** `lines` (ordered by top) with each superscript or subscript put into the line it belongs to. */
function withRaisedMarks(lines: OpenLine[]): OpenLine[] {
  const merged = new Set<OpenLine>();
  lines.forEach((mark, index) => {
    const near = lines.slice(Math.max(0, index - MARK_NEIGHBOURS), index + MARK_NEIGHBOURS + 1);
    const host = near.find((candidate) => candidate !== mark && !merged.has(candidate) && isMarkOf(mark, candidate));
    if (!host) return;
    host.box = union([host.box, mark.box]);
    host.boxes.push(...mark.boxes);
    merged.add(mark);
  });
  return lines.filter((line) => !merged.has(line));
}

/** More than a stretched word space: text on both sides of it belongs to different blocks. */
export const wideGap = (gap: number, size: number): boolean => gap > Math.max(9, 1.5 * size);

/** The wide gaps between the boxes of `line`, as [start, end] along x. */
export function gapsOf(line: Line): [number, number][] {
  const boxes = [...line.boxes].sort((a, b) => a.x - b.x);
  const gaps: [number, number][] = [];
  for (let index = 1; index < boxes.length; index++) {
    const start = right(boxes[index - 1]!);
    const end = boxes[index]!.x;
    if (wideGap(end - start, line.size)) gaps.push([start, end]);
  }
  return gaps;
}

const HAN = /\p{Script=Han}/u;
/** A word broken at the line's end: a letter, then a hyphen (or a soft hyphen). */
const BROKEN_WORD = /\p{L}[-\u00ad\u2010]$/u;

/** The texts of wrapped lines as one text: Han joins without a space, and a word broken at a line end is made whole. */
export function joinLines(lines: readonly Line[]): string {
  let text = "";
  for (const { text: next } of lines) {
    // Only the text's end is tested: a pattern tested on the whole text grows with each line.
    if (text !== "" && BROKEN_WORD.test(text.slice(-3))) {
      // "con-" "firming" is one word; "Franco-" "German" keeps its hyphen.
      if (/^\p{Ll}/u.test(next) || text.endsWith("\u00ad")) {
        text = text.slice(0, -1) + next;
        continue;
      }
      if (/^[\p{Lu}\p{N}]/u.test(next)) {
        text += next;
        continue;
      }
    }
    const tight = text === "" || HAN.test(text.slice(-1)) || HAN.test(next.charAt(0));
    text += (tight ? "" : " ") + next;
  }
  return text;
}

/** The words of `box`, each placed by its share of the characters. */
export function wordsOf(box: PdfTextBox): PdfTextBox[] {
  const perCharacter = box.width / box.text.length;
  return [...box.text.matchAll(/\S+/gu)].map((word) => ({ ...box, x: box.x + word.index * perCharacter, width: word[0].length * perCharacter, text: word[0] }));
}
