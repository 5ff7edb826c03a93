// The pieces of a link as the grammar reads them: its label, destination and title, for the link
// end and the link reference definition alike. Each gives the element, false when the text
// cannot be one, or null when it runs off the end of the text read so far.
//
// A title runs to its closing quote or parenthesis, which the text may lack: the library reads
// on to the text's end from every opening one. Here a search for the closing character carries
// on from where the last one stopped, so each character is read once for all of them.
import type { Element } from "@lezer/markdown";

/** Text read by position: a string, or lines read one at a time. */
export interface CharSource {
  readonly length: number;
  /** NaN past the end, as a string gives. */
  charCodeAt(pos: number): number;
}

/** Makes a node from positions in the document. */
export type MakeElement = (type: string, from: number, to: number) => Element;

const NEWLINE = 10;
const BACKSLASH = 92;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;
const LESS_THAN = 60;
const GREATER_THAN = 62;
const OPEN_PAREN = 40;
const CLOSE_PAREN = 41;
const QUOTE = 34;
const APOSTROPHE = 39;
/** How far a label is read for its closing bracket. */
const LABEL_LIMIT = 1000;

export function isSpace(ch: number): boolean {
  return ch === 32 || ch === 9 || ch === NEWLINE || ch === 13;
}

export function skipSpace(text: CharSource, from: number): number {
  let pos = from;
  while (pos < text.length && isSpace(text.charCodeAt(pos))) pos++;
  return pos;
}

/**
 * The first `close` at or after a position that no backslash escapes. Searches must start right
 * after a character other than a backslash; one that starts inside what the last one read carries on from it.
 */
export class UnescapedSearch {
  private from = -1;
  private reached = 0;
  private escaped = false;
  private found = -1;

  constructor(private readonly close: number) {}

  /** The position found, or -1 when the text holds none yet. */
  find(text: CharSource, from: number): number {
    if (this.from < 0 || from < this.from || from > (this.found >= 0 ? this.found : this.reached)) {
      this.from = from;
      this.reached = from;
      this.escaped = false;
      this.found = -1;
    }
    if (this.found >= 0) return this.found;
    let pos = this.reached;
    let escaped = this.escaped;
    for (; pos < text.length; pos++) {
      const ch = text.charCodeAt(pos);
      if (escaped) escaped = false;
      else if (ch === this.close) {
        this.found = pos;
        break;
      } else if (ch === BACKSLASH) escaped = true;
    }
    this.reached = pos;
    this.escaped = escaped;
    return this.found;
  }
}

/** One search for each closing character of a title. */
export function titleSearches(): Map<number, UnescapedSearch> {
  return new Map([QUOTE, APOSTROPHE, CLOSE_PAREN].map((close) => [close, new UnescapedSearch(close)]));
}

/** The label in square brackets at `start`; `requireNonSpace` refuses one of blanks only. `offset` makes positions absolute. */
export function parseLinkLabel(text: CharSource, start: number, offset: number, requireNonSpace: boolean, elt: MakeElement): Element | false | null {
  let blank = requireNonSpace;
  for (let escaped = false, pos = start + 1, end = Math.min(text.length, pos + LABEL_LIMIT); pos < end; pos++) {
    const ch = text.charCodeAt(pos);
    if (escaped) escaped = false;
    else if (ch === CLOSE_BRACKET) return blank ? false : elt("LinkLabel", start + offset, pos + 1 + offset);
    else {
      if (blank && !isSpace(ch)) blank = false;
      if (ch === OPEN_BRACKET) return false;
      if (ch === BACKSLASH) escaped = true;
    }
  }
  return null;
}

/** The first of the ascending `positions` at or after `from`, or Infinity. */
function firstFrom(positions: readonly number[] | undefined, from: number): number {
  if (!positions) return Infinity;
  let low = 0;
  let high = positions.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (positions[middle]! < from) low = middle + 1;
    else high = middle;
  }
  return low < positions.length ? positions[low]! : Infinity;
}

/**
 * Where a destination without angle brackets ends: at a blank, or at a closing parenthesis that no
 * opening one after its start matches. The library reads each destination to that end, so a line
 * of `[a](b[a](b…` was read again for each link. Here the text is read once for all of them, for
 * starts that follow no backslash: the balance of parentheses before each position is kept, and
 * the closing ones are listed by the balance before them.
 */
export class BareDestinationEnds {
  private readonly balance: number[] = [0];
  private readonly closes = new Map<number, number[]>();
  private readonly blanks: number[] = [];
  private escaped = false;

  end(text: CharSource, start: number): number {
    while (this.balance.length <= start && this.readNext(text)) {}
    const depth = this.balance[start]!;
    for (;;) {
      const found = Math.min(firstFrom(this.closes.get(depth), start), firstFrom(this.blanks, start));
      if (found < Infinity) return found;
      if (!this.readNext(text)) return text.length;
    }
  }

  /** Reads one more character; false at the text's end. */
  private readNext(text: CharSource): boolean {
    const pos = this.balance.length - 1;
    if (pos >= text.length) return false;
    const ch = text.charCodeAt(pos);
    let depth = this.balance[pos]!;
    if (isSpace(ch)) {
      this.blanks.push(pos);
      this.escaped = false;
    } else if (this.escaped) {
      this.escaped = false;
    } else if (ch === OPEN_PAREN) {
      depth++;
    } else if (ch === CLOSE_PAREN) {
      let closes = this.closes.get(depth);
      if (!closes) this.closes.set(depth, (closes = []));
      closes.push(pos);
      depth--;
    } else if (ch === BACKSLASH) {
      this.escaped = true;
    }
    this.balance.push(depth);
    return true;
  }
}

/** The destination at `start`; `bare`, when given, finds where one without angle brackets ends. */
export function parseURL(text: CharSource, start: number, offset: number, elt: MakeElement, bare?: BareDestinationEnds): Element | false | null {
  if (text.charCodeAt(start) === LESS_THAN) {
    for (let pos = start + 1, escaped = false; pos < text.length; pos++) {
      const ch = text.charCodeAt(pos);
      if (ch === GREATER_THAN && !escaped) return elt("URL", start + offset, pos + 1 + offset);
      if ((ch === LESS_THAN && !escaped) || ch === NEWLINE) return false;
      escaped = !escaped && ch === BACKSLASH;
    }
    return null;
  }
  if (bare) {
    const end = bare.end(text, start);
    return end > start ? elt("URL", start + offset, end + offset) : end === text.length ? null : false;
  }
  let depth = 0;
  let pos = start;
  for (let escaped = false; pos < text.length; pos++) {
    const ch = text.charCodeAt(pos);
    if (isSpace(ch)) break;
    if (escaped) escaped = false;
    else if (ch === OPEN_PAREN) depth++;
    else if (ch === CLOSE_PAREN) {
      if (!depth) break;
      depth--;
    } else if (ch === BACKSLASH) escaped = true;
  }
  return pos > start ? elt("URL", start + offset, pos + offset) : pos === text.length ? null : false;
}

/** The title that opens at `start`, its closing character found through `searches`. */
export function parseLinkTitle(text: CharSource, start: number, offset: number, searches: Map<number, UnescapedSearch>, elt: MakeElement): Element | false | null {
  const next = text.charCodeAt(start);
  if (next !== QUOTE && next !== APOSTROPHE && next !== OPEN_PAREN) return false;
  const close = searches.get(next === OPEN_PAREN ? CLOSE_PAREN : next)!.find(text, start + 1);
  return close < 0 ? null : elt("LinkTitle", start + offset, close + 1 + offset);
}
