// The grammar's pairing of link ends and emphasis, linear in the inline section.
//
// The library's link end looks back over all the section's pieces for an open bracket and, for a
// link, marks every bracket before it as no longer opening one; its emphasis pairing looks back
// from each closing run for an opening one, to the section's start when there is none. A paragraph
// of many links, or of many runs that only close (a* a* …), was read once for each of them.
// Here the open brackets are kept apart, one mark says which of them no longer open a link, and
// the pairing works on the pieces left unpaired so far as a stack, where a closing run that found
// nothing notes how far down nothing is, for the runs like it after. The trees are the library's.
import { Element, InlineContext, type DelimiterType, type MarkdownConfig, type MarkdownParser } from "@lezer/markdown";
import { BareDestinationEnds, parseLinkLabel, parseLinkTitle, parseURL, titleSearches, type MakeElement, type UnescapedSearch } from "./link-syntax";

/** The library's delimiter, as it keeps it among the section's pieces. */
interface Delimiter {
  readonly type: DelimiterType;
  readonly from: number;
  readonly to: number;
  /** Whether it can open (1) and close (2). */
  readonly side: number;
  /** The length of the run it was cut from. */
  readonly size: number;
}

/** What the library keeps of a section while reading it: elements, delimiters, and null where one was taken. */
type Piece = Element | Delimiter | null;

const OPENS = 1;
const CLOSES = 2;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;
const OPEN_PAREN = 40;
const CLOSE_PAREN = 41;
const LINK_START = InlineContext.linkStart;
const IMAGE_START = InlineContext.imageStart;
const EMPHASIS = new Set([InlineContext.emphasisAsterisk, InlineContext.emphasisUnderscore]);

const piecesOf = (cx: InlineContext) => (cx as unknown as { parts: Piece[] }).parts;
const isDelimiter = (piece: Piece | object): piece is Delimiter => piece !== null && !(piece instanceof Element) && "side" in piece;
const maker = (cx: InlineContext): MakeElement => (type, from, to) => cx.elt(type, from, to);

/** Per inline section: where its open brackets stand among its pieces, ascending. */
interface Brackets {
  at: number[];
  /** Pieces before this one have been looked at. */
  seen: number;
  /** Link brackets before this piece open no link: a link may not hold one. */
  closedBelow: number;
  /** Made when a title is first read. */
  titles?: Map<number, UnescapedSearch>;
  /** Made when a destination is first read. */
  destinations?: BareDestinationEnds;
}

const brackets = new WeakMap<InlineContext, Brackets>();

function bracketsOf(cx: InlineContext, pieces: Piece[]): Brackets {
  let known = brackets.get(cx);
  if (!known) brackets.set(cx, (known = { at: [], seen: 0, closedBelow: 0 }));
  for (; known.seen < pieces.length; known.seen++) {
    const piece = pieces[known.seen]!;
    if (isDelimiter(piece) && (piece.type === LINK_START || piece.type === IMAGE_START)) known.at.push(known.seen);
  }
  return known;
}

/** The link or image from `start` whose text ends before `startPos`, with its destination or label after it when there is one. */
function finishLink(cx: InlineContext, content: Element[], type: "Link" | "Image", start: number, startPos: number, known: Brackets): Element {
  const { text, offset } = cx;
  const elt = maker(cx);
  const next = cx.char(startPos);
  let endPos = startPos;
  content.unshift(elt("LinkMark", start, start + (type === "Image" ? 2 : 1)));
  content.push(elt("LinkMark", startPos - 1, startPos));
  if (next === OPEN_PAREN) {
    let pos = cx.skipSpace(startPos + 1);
    const dest = parseURL(text, pos - offset, offset, elt, (known.destinations ??= new BareDestinationEnds()));
    let title: Element | false | null = null;
    if (dest) {
      pos = cx.skipSpace(dest.to);
      if (pos !== dest.to) {
        title = parseLinkTitle(text, pos - offset, offset, (known.titles ??= titleSearches()), elt);
        if (title) pos = cx.skipSpace(title.to);
      }
    }
    if (cx.char(pos) === CLOSE_PAREN) {
      content.push(elt("LinkMark", startPos, startPos + 1));
      endPos = pos + 1;
      if (dest) content.push(dest);
      if (title) content.push(title);
      content.push(elt("LinkMark", pos, endPos));
    }
  } else if (next === OPEN_BRACKET) {
    const label = parseLinkLabel(text, startPos - offset, offset, false, elt);
    if (label) {
      content.push(label);
      endPos = label.to;
    }
  }
  return cx.elt(type, start, endPos, content);
}

function linkEnd(cx: InlineContext, next: number, start: number): number {
  if (next !== CLOSE_BRACKET) return -1;
  const pieces = piecesOf(cx);
  const known = bracketsOf(cx, pieces);
  const index = known.at.at(-1);
  if (index === undefined) return -1;
  const open = pieces[index] as Delimiter;
  const opens = open.side && !(open.type === LINK_START && index < known.closedBelow);
  if (!opens || (cx.skipSpace(open.to) === start && !/[(\[]/.test(cx.slice(start + 1, start + 2)))) {
    pieces[index] = null;
    known.at.pop();
    return -1;
  }
  const content = cx.takeContent(index);
  const link = finishLink(cx, content, open.type === LINK_START ? "Link" : "Image", open.from, start + 1, known);
  pieces[index] = link;
  known.at.pop();
  known.seen = index + 1;
  // A link closes every link bracket before it; an image holds what it took, so brackets after it are new.
  known.closedBelow = open.type === LINK_START ? index : Math.min(known.closedBelow, index);
  return link.to;
}

/** Puts the linear link end in place of the library's, under the same name and at the same place. */
export const linearLinkEnd: MarkdownConfig = { parseInline: [{ name: "LinkEnd", parse: linkEnd }] };

/** Per delimiter type, and for emphasis per closing run's kind: how many stacked pieces from the bottom hold no opening run for it. */
type Floors = Map<DelimiterType, number[]>;

function floorSlot(floors: Floors, close: Delimiter, emphasis: boolean): [number[], number] {
  let slots = floors.get(close.type);
  if (!slots) floors.set(close.type, (slots = new Array<number>(emphasis ? 6 : 1).fill(0)));
  return [slots, emphasis ? (close.side & OPENS ? 3 : 0) + (close.size % 3) : 0];
}

/** Whether `open` may pair with `close` (an emphasis run pairs by the library's rule of three). */
function pairs(open: Delimiter, close: Delimiter, emphasis: boolean): boolean {
  if (open.type !== close.type || !(open.side & OPENS)) return false;
  return !(emphasis && (close.side & OPENS || open.side & CLOSES) && (open.size + close.size) % 3 === 0 && (open.size % 3 || close.size % 3));
}

/** Pairs the closing `close` with the nearest opening delimiter on `stack`; answers what is left of it to close more. */
function closeOn(cx: InlineContext, stack: (Element | Delimiter)[], floors: Floors, close: Delimiter): Delimiter | null {
  const emphasis = EMPHASIS.has(close.type);
  const [slots, slot] = floorSlot(floors, close, emphasis);
  let at = stack.length - 1;
  for (const floor = slots[slot]!; at >= floor; at--) {
    const piece = stack[at]!;
    if (isDelimiter(piece) && pairs(piece, close, emphasis)) break;
  }
  if (at < slots[slot]!) {
    slots[slot] = stack.length;
    if (close.side & OPENS) stack.push(close);
    return null;
  }
  const open = stack[at] as Delimiter;
  let type = close.type.resolve!;
  let start = open.from;
  let end = close.to;
  if (emphasis) {
    const size = Math.min(2, open.to - open.from, close.to - close.from);
    start = open.to - size;
    end = close.from + size;
    type = size === 1 ? "Emphasis" : "StrongEmphasis";
  }
  const content: Element[] = [];
  if (open.type.mark) content.push(cx.elt(open.type.mark, start, open.to));
  for (let k = at + 1; k < stack.length; k++) {
    const piece = stack[k]!;
    if (piece instanceof Element) content.push(piece);
  }
  if (close.type.mark) content.push(cx.elt(close.type.mark, close.from, end));
  stack.length = at;
  for (const kinds of floors.values()) for (let k = 0; k < kinds.length; k++) kinds[k] = Math.min(kinds[k]!, at);
  if (emphasis && open.from !== start) stack.push({ ...open, to: start });
  stack.push(cx.elt(type, start, end, content));
  return emphasis && close.to !== end ? { ...close, from: end } : null;
}

/** The elements of `pieces` from `from` on, with their delimiters paired as the library pairs them. */
function pairDelimiters(cx: InlineContext, pieces: readonly Piece[], from: number): Element[] {
  const stack: (Element | Delimiter)[] = [];
  const floors: Floors = new Map();
  for (let i = from; i < pieces.length; i++) {
    const piece = pieces[i]!;
    if (piece instanceof Element) stack.push(piece);
    // Other delimiters (brackets) never pair here, and only elements are kept.
    else if (isDelimiter(piece) && piece.type.resolve) {
      if (piece.side & CLOSES) for (let close: Delimiter | null = piece; close;) close = closeOn(cx, stack, floors, close);
      else if (piece.side & OPENS) stack.push(piece);
    }
  }
  return stack.filter((piece): piece is Element => piece instanceof Element);
}

const LibraryContext = InlineContext as unknown as new (parser: MarkdownParser, text: string, offset: number) => InlineContext;

class PairingContext extends LibraryContext {
  /** Called by the library's `takeContent` and at the section's end, in place of its own. */
  resolveMarkers(from: number): Element[] {
    return pairDelimiters(this, piecesOf(this), from);
  }
}

/** `parser`, whose inline reading pairs delimiters in linear time: the library's loop over its rules, on a context that pairs so. */
export function withLinearPairing(parser: MarkdownParser): MarkdownParser {
  type Rule = (cx: InlineContext, next: number, pos: number) => number;
  const rules = (parser as unknown as { inlineParsers: readonly (Rule | undefined)[] }).inlineParsers;
  parser.parseInline = (text, offset) => {
    const cx = new PairingContext(parser, text, offset);
    outer: for (let pos = offset; pos < cx.end;) {
      const next = cx.char(pos);
      for (const rule of rules) {
        const result = rule ? rule(cx, next, pos) : -1;
        if (result >= 0) {
          pos = result;
          continue outer;
        }
      }
      pos++;
    }
    return cx.resolveMarkers(0);
  };
  return parser;
}
