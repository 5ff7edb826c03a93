// The outline's headings, read from the raw lines so that the outline keeps working when
// the preview itself is paused. `OutlineReader` reads a new version of a text again only
// from the edited line until the scan is back in the state it had there in the old text.
import { countBelow } from "../../shared/count-below";
import { FenceScanner, type FenceRun } from "../../shared/fence-scanner";
import type { PreviewHeading } from "./preview-messages";
import { differenceSpan, type TextEdit } from "./text-difference";

export const MAX_OUTLINE_HEADINGS = 200;

const ATX = /^(#{1,6})\s+(?=\S)(.*)$/u;
const SETEXT = /^\s{0,3}(=+|-+)\s*$/u;
const CLOSING_HASHES = /(^|\s+)#+\s*$/u;

/** One read of a text, kept so that the next version can be read from the edit on. */
interface OutlineScan {
  text: string;
  headings: PreviewHeading[];
  /** Zero-based line at which each heading was found (a setext heading's underline). */
  foundAt: number[];
  /** Lines where a fence opened or closed, and the fence open after each. */
  toggleLines: number[];
  toggleFences: (FenceRun | null)[];
  /** Lines read: every line, unless the scan stopped at the heading limit. */
  lines: number;
}

/** Where a scan starts: a line, its offset and the state before it. */
interface ScanStart {
  line: number;
  offset: number;
  open: FenceRun | null;
  /** The previous line, when it may carry a setext underline. */
  candidate: string | null;
}

function atxText(rest: string): string {
  return rest.trimEnd().replace(CLOSING_HASHES, "").trimEnd();
}

function sameFence(a: FenceRun | null, b: FenceRun | null): boolean {
  return a === b || (a !== null && b !== null && a.marker === b.marker && a.length === b.length);
}

function countLines(text: string, from: number, to: number): number {
  let count = 0;
  for (let at = text.indexOf("\n", from); at >= 0 && at < to; at = text.indexOf("\n", at + 1)) count++;
  return count;
}

/** The fence open before `line` of a scan. */
function fenceBefore(scan: OutlineScan, line: number): FenceRun | null {
  const index = countBelow(scan.toggleLines, line);
  return index === 0 ? null : scan.toggleFences[index - 1]!;
}

/**
 * Reads lines from `start` into `into`. `resumes(line, open, candidate, found)` is asked
 * before each line that the old text also has unchanged before it; when it answers true the
 * scan stops there and the caller takes the rest from the old read. Answers the line reached.
 */
function scan(
  text: string,
  start: ScanStart,
  into: OutlineScan,
  resumes?: (line: number, offset: number, open: FenceRun | null, candidate: string | null) => boolean,
): { line: number; resumed: boolean } {
  const fences = new FenceScanner(start.open);
  let { candidate, line: index, offset } = start;
  const { headings } = into;
  while (offset <= text.length) {
    if (headings.length >= MAX_OUTLINE_HEADINGS) return { line: index, resumed: false };
    if (resumes?.(index, offset, fences.openFence, candidate)) return { line: index, resumed: true };
    const newline = text.indexOf("\n", offset);
    const end = newline < 0 ? text.length : newline;
    const line = text.slice(offset, end);
    const before = fences.openFence;
    const isCode = fences.isCode(line);
    if (fences.openFence !== before) {
      into.toggleLines.push(index);
      into.toggleFences.push(fences.openFence);
    }
    const previous = candidate;
    candidate = null;
    if (!isCode) {
      const atx = ATX.exec(line);
      const underline = atx ? null : SETEXT.exec(line);
      if (atx) {
        headings.push({ text: atxText(atx[2]!), line: index + 1, level: atx[1]!.length });
        into.foundAt.push(index);
      } else if (underline && previous !== null && previous.trim() !== "") {
        headings.push({ text: previous.trim(), line: index, level: underline[1]![0] === "=" ? 1 : 2 });
        into.foundAt.push(index);
      } else {
        candidate = line;
      }
    }
    index++;
    if (newline < 0) break;
    offset = newline + 1;
  }
  return { line: index, resumed: false };
}

function readWhole(text: string): OutlineScan {
  const read: OutlineScan = { text, headings: [], foundAt: [], toggleLines: [], toggleFences: [], lines: 0 };
  read.lines = scan(text, { line: 0, offset: 0, open: null, candidate: null }, read).line;
  return read;
}

export function outlineHeadings(text: string): PreviewHeading[] {
  return readWhole(text).headings;
}

/** The state an old read had before `line` (which it read), whose previous line is `previousLine`. */
function stateBefore(old: OutlineScan, line: number, previousLine: string): { open: FenceRun | null; candidate: string | null; found: number } {
  const open = fenceBefore(old, line);
  const found = countBelow(old.foundAt, line);
  if (line === 0) return { open, candidate: null, found };
  // The previous line was code when a fence was open before it or it opened one.
  const code = fenceBefore(old, line - 1) !== null || open !== null;
  const heading = found > 0 && old.foundAt[found - 1] === line - 1;
  return { open, candidate: code || heading ? null : previousLine, found };
}

/** The line that ends just before `offset` (a line start) in `text`. */
function lineBefore(text: string, offset: number): string {
  return text.slice(text.lastIndexOf("\n", offset - 2) + 1, offset - 1);
}

export class OutlineReader {
  private last: OutlineScan | null = null;

  /** The headings of `text`; `edit` may tell how it came from the text read before. */
  read(text: string, edit?: TextEdit): PreviewHeading[] {
    this.last = (this.last && this.reread(this.last, text, edit)) ?? readWhole(text);
    return this.last.headings;
  }

  private reread(old: OutlineScan, text: string, edit?: TextEdit): OutlineScan | null {
    if (old.text === text) return old;
    const { start, end } = differenceSpan(old.text, text, edit);
    const offset = text.lastIndexOf("\n", start - 1) + 1;
    const line = countLines(text, 0, offset);
    // The old read stopped at the heading limit before the edit: nothing it listed changed.
    if (line >= old.lines) return { ...old, text };
    const state = stateBefore(old, line, lineBefore(text, offset));
    const toggles = countBelow(old.toggleLines, line);
    const read: OutlineScan = {
      text,
      headings: old.headings.slice(0, state.found),
      foundAt: old.foundAt.slice(0, state.found),
      toggleLines: old.toggleLines.slice(0, toggles),
      toggleFences: old.toggleFences.slice(0, toggles),
      lines: 0,
    };
    const shift = countLines(text, start, text.length - end) - countLines(old.text, start, old.text.length - end);
    // A line start whose line break before it lies in the common end is a line start of the old text too.
    const sameFrom = text.length - end;
    const grown = text.length - old.text.length;
    const resumes = (at: number, atOffset: number, open: FenceRun | null, candidate: string | null) => {
      const oldLine = at - shift;
      if (atOffset - 1 < sameFrom || oldLine >= old.lines) return false;
      const was = stateBefore(old, oldLine, lineBefore(old.text, atOffset - grown));
      return was.found === read.headings.length && sameFence(was.open, open) && was.candidate === candidate;
    };
    const reached = scan(text, { line, offset, open: state.open, candidate: state.candidate }, read, resumes);
    if (!reached.resumed) {
      read.lines = reached.line;
      return read;
    }
    const oldLine = reached.line - shift;
    const found = countBelow(old.foundAt, oldLine);
    for (let i = found; i < old.headings.length; i++) {
      read.headings.push({ ...old.headings[i]!, line: old.headings[i]!.line + shift });
      read.foundAt.push(old.foundAt[i]! + shift);
    }
    for (let i = countBelow(old.toggleLines, oldLine); i < old.toggleLines.length; i++) {
      read.toggleLines.push(old.toggleLines[i]! + shift);
      read.toggleFences.push(old.toggleFences[i]!);
    }
    read.lines = old.lines + shift;
    return read;
  }
}
