// Bold and italic over pieces of ready Markdown, written so that the preview reads back the
// marks each character had: neighbours of the same marks are merged, spaces stand outside
// the delimiters, and each stretch of marked text is written in the few ways Markdown allows
// (which mark opens outside, marks closed and opened again where they change, punctuation
// stepped outside), each read as the preview's parser reads it. The way that keeps most
// marks wins; a mark that no way can show is left out rather than shown as asterisks.
import { firstOf, isPunctuation, isSpace, lastOf, readLine, type LineItem } from "./emphasis-reading";

export interface MarkedPiece {
  /** Markdown of the piece (escaped text, a code span, a link…). */
  markdown: string;
  bold: boolean;
  italic: boolean;
  /** A code span, link or formula: never split, nothing moved across its edges. */
  atomic?: boolean;
}

/** The characters the parser sees around the text: " " for a line's edges, "[" at the start of a link's text. */
export interface Surroundings {
  before: string;
  after: string;
}

type Mark = "bold" | "italic";
const DELIMITER: Record<Mark, string> = { bold: "**", italic: "*" };

interface Text {
  kind: "text";
  text: string;
  atomic: boolean;
}
interface Delimiter {
  kind: "delimiter";
  mark: Mark;
  opens: boolean;
  pair: number;
}
type Token = Text | Delimiter;

interface Way {
  /** Which mark opens outside when both open at once: the one that lasts longer, or always the same. */
  outer: "longer" | Mark;
  /** At every change of marks, close all and open again what the next piece has. */
  reopen: boolean;
  /** Punctuation at a delimiter's inner edge steps outside where a word goes on beyond it. */
  punctuation: boolean;
}

const WAYS: readonly Way[] = [false, true].flatMap((reopen) =>
  (["longer", "bold", "italic"] as const).flatMap((outer) => [true, false].map((punctuation) => ({ outer, reopen, punctuation }))),
);
// Rounds of leaving out the pairs that do not read back a few at a time, then all at once,
// before a stretch is written plain.
const CAREFUL_ROUNDS = 16;
// A stretch of more pieces than this is tried in the first ways only, with fewer careful rounds,
// so a long paragraph of changing marks costs a few passes over it.
const LONG_STRETCH = 64;
const LONG_WAYS = 2;
const LONG_CAREFUL_ROUNDS = 2;

type CharTest = (ch: string) => boolean;
const isWordChar: CharTest = (ch) => !isSpace(ch) && !isPunctuation(ch);

/** The run of characters passing `test` at the start of `text`, or at its end, scanned from that edge. */
function edge(text: string, test: CharTest, atEnd: boolean): string {
  let rest = text;
  for (;;) {
    const ch = atEnd ? lastOf(rest) : firstOf(rest);
    if (ch === "" || !test(ch)) break;
    rest = atEnd ? rest.slice(0, rest.length - ch.length) : rest.slice(ch.length);
  }
  return atEnd ? text.slice(rest.length) : text.slice(0, text.length - rest.length);
}

function marksOf(piece: MarkedPiece): Mark[] {
  return (["bold", "italic"] as const).filter((mark) => piece[mark]);
}

const isBlank = (piece: MarkedPiece) => !piece.atomic && piece.markdown.trim() === "";
const sameMarks = (a: MarkedPiece, b: MarkedPiece) => a.bold === b.bold && a.italic === b.italic;
const hasMarks = (piece: MarkedPiece) => piece.bold || piece.italic;

/** Blank pieces take the marks both neighbours share; neighbours of equal marks are joined. */
function merged(pieces: readonly MarkedPiece[]): MarkedPiece[] {
  const kept = pieces.filter((piece) => piece.markdown !== "");
  // The first piece after each that is not blank, found in one pass from the end.
  const nextMarked: (MarkedPiece | undefined)[] = [];
  for (let k = kept.length - 1, next: MarkedPiece | undefined; k >= 0; k--) {
    nextMarked[k] = next;
    if (!isBlank(kept[k]!)) next = kept[k];
  }
  const out: MarkedPiece[] = [];
  for (const [k, piece] of kept.entries()) {
    let current = piece;
    if (isBlank(piece)) {
      const before = out.at(-1);
      const after = nextMarked[k];
      current = { ...piece, bold: !!before?.bold && !!after?.bold, italic: !!before?.italic && !!after?.italic };
    }
    const last = out.at(-1);
    if (last && !last.atomic && !current.atomic && sameMarks(last, current)) {
      out[out.length - 1] = { ...last, markdown: last.markdown + current.markdown };
    } else out.push({ ...current });
  }
  return out;
}

/** For each piece, how many pieces from it on keep `mark`. */
function reaches(pieces: readonly MarkedPiece[], mark: Mark): number[] {
  const reach = new Array<number>(pieces.length + 1).fill(0);
  for (let k = pieces.length - 1; k >= 0; k--) reach[k] = pieces[k]![mark] ? reach[k + 1]! + 1 : 0;
  return reach;
}

function tokensOf(pieces: readonly MarkedPiece[], way: Way): Token[] {
  const tokens: Token[] = [];
  const open: { mark: Mark; pair: number }[] = [];
  const reach = { bold: reaches(pieces, "bold"), italic: reaches(pieces, "italic") };
  let pairs = 0;
  const closeDownTo = (depth: number) => {
    while (open.length > depth) {
      const { mark, pair } = open.pop()!;
      tokens.push({ kind: "delimiter", mark, opens: false, pair });
    }
  };
  for (const [k, piece] of pieces.entries()) {
    const wanted = marksOf(piece);
    if (way.reopen && k > 0 && !sameMarks(piece, pieces[k - 1]!)) closeDownTo(0);
    const keep = open.findIndex(({ mark }) => !wanted.includes(mark));
    if (keep >= 0) closeDownTo(keep);
    const outside = (mark: Mark) => (way.outer === "longer" ? reach[mark][k]! : mark === way.outer ? 1 : 0);
    const opening = wanted.filter((mark) => !open.some((entry) => entry.mark === mark)).sort((a, b) => outside(b) - outside(a));
    for (const mark of opening) {
      const pair = pairs++;
      open.push({ mark, pair });
      tokens.push({ kind: "delimiter", mark, opens: true, pair });
    }
    tokens.push({ kind: "text", text: piece.markdown, atomic: !!piece.atomic });
  }
  closeDownTo(0);
  return tokens;
}

interface Run {
  /** Index of the first delimiter; closers come before openers in every run. */
  start: number;
  end: number;
  before: Text | undefined;
  after: Text | undefined;
}

function runs(tokens: Token[]): Run[] {
  const found: Run[] = [];
  for (let k = 0; k < tokens.length; ) {
    if (tokens[k]!.kind !== "delimiter") {
      k++;
      continue;
    }
    let end = k;
    while (end < tokens.length && tokens[end]!.kind === "delimiter") end++;
    const before = tokens[k - 1] as Text | undefined;
    const after = tokens[end] as Text | undefined;
    found.push({ start: k, end, before, after });
    k = end;
  }
  return found;
}

function firstOpener(tokens: Token[], run: Run): number {
  let k = run.start;
  while (k < run.end && !(tokens[k] as Delimiter).opens) k++;
  return k;
}

function lastChar(tokens: Token[], from: number, around: Surroundings): string {
  for (let k = from; k >= 0; k--) {
    const token = tokens[k]!;
    if (token.kind === "text" && token.text !== "") return lastOf(token.text);
    if (token.kind === "delimiter") return "*";
  }
  return around.before;
}

function firstChar(tokens: Token[], from: number, around: Surroundings): string {
  for (let k = from; k < tokens.length; k++) {
    const token = tokens[k]!;
    if (token.kind === "text" && token.text !== "") return firstOf(token.text);
    if (token.kind === "delimiter") return "*";
  }
  return around.after;
}

/**
 * Moves the characters passing `test` at the inner edges of each run to its middle, between
 * its closers and its openers; `needed` tells, from the character beyond the edge, whether to.
 */
function moveOut(tokens: Token[], test: CharTest, needed: CharTest, around: Surroundings): Token[] {
  const middles = new Map<number, string>();
  for (const run of runs(tokens)) {
    const middle = firstOpener(tokens, run);
    let moved = "";
    if (run.before && !run.before.atomic && middle > run.start && needed(firstChar(tokens, run.end, around))) {
      const found = edge(run.before.text, test, true);
      run.before.text = run.before.text.slice(0, run.before.text.length - found.length);
      moved += found;
    }
    if (run.after && !run.after.atomic && middle < run.end && needed(lastChar(tokens, run.start - 1, around))) {
      const found = edge(run.after.text, test, false);
      run.after.text = run.after.text.slice(found.length);
      moved += found;
    }
    if (moved !== "") middles.set(middle, moved);
  }
  const out: Token[] = [];
  for (const [k, token] of tokens.entries()) {
    const moved = middles.get(k);
    if (moved !== undefined) out.push({ kind: "text", text: moved, atomic: false });
    out.push(token);
  }
  const last = middles.get(tokens.length);
  if (last !== undefined) out.push({ kind: "text", text: last, atomic: false });
  return out.filter((token) => token.kind !== "text" || token.text !== "");
}

const visibleLength = (text: string) => text.length - (text.match(/\s/g)?.length ?? 0);

/** Per token, the marks of the pairs open around it. */
function intendedMarks(tokens: readonly Token[]): { bold: boolean; italic: boolean }[] {
  let bold = 0;
  let italic = 0;
  return tokens.map((token) => {
    if (token.kind === "delimiter") {
      const step = token.opens ? 1 : -1;
      if (token.mark === "bold") bold += step;
      else italic += step;
    }
    return { bold: bold > 0, italic: italic > 0 };
  });
}

/** The pairs that do not read back as written: their delimiters pair elsewhere, or the marks they span differ. */
function unreadPairs(tokens: readonly Token[], around: Surroundings): Set<number> {
  const items: LineItem[] = tokens.map((token) =>
    token.kind === "text" ? { kind: "text", text: token.text } : { kind: "delimiter", width: token.mark === "bold" ? 2 : 1, pair: token.pair },
  );
  const reading = readLine(items, around.before, around.after);
  if (reading.failed.size > 0) return reading.failed;
  const failed = new Set<number>();
  const open = new Set<number>();
  for (const [k, marks] of intendedMarks(tokens).entries()) {
    const token = tokens[k]!;
    if (token.kind === "delimiter") {
      if (token.opens) open.add(token.pair);
      else open.delete(token.pair);
    } else if (visibleLength(token.text) > 0 && (marks.bold !== reading.bold[k] || marks.italic !== reading.italic[k])) {
      for (const pair of open) failed.add(pair);
    }
  }
  return failed;
}

interface PairPlace {
  pair: number;
  from: number;
  to: number;
  /** Visible characters between its delimiters. */
  span: number;
}

function pairPlaces(tokens: readonly Token[]): Map<number, PairPlace> {
  const found = new Map<number, PairPlace>();
  const open: PairPlace[] = [];
  for (const [k, token] of tokens.entries()) {
    if (token.kind === "text") {
      const length = visibleLength(token.text);
      for (const place of open) place.span += length;
    } else if (token.opens) {
      const place = { pair: token.pair, from: k, to: k, span: 0 };
      found.set(token.pair, place);
      open.push(place);
    } else {
      found.get(token.pair)!.to = k;
      open.splice(open.findIndex((place) => place.pair === token.pair), 1);
    }
  }
  return found;
}

/**
 * Of pairs that do not read back, those to leave out this round: in each cluster of them
 * that overlap, the one over the fewest characters (leaving it out may let the others read).
 */
function firstToDrop(unread: Set<number>, tokens: readonly Token[]): Set<number> {
  const places = pairPlaces(tokens);
  const sorted = [...unread].map((pair) => places.get(pair)!).sort((a, b) => a.from - b.from);
  const drop = new Set<number>();
  let cluster: PairPlace | undefined;
  let reach = -1;
  for (const place of sorted) {
    if (cluster && place.from > reach) {
      drop.add(cluster.pair);
      cluster = undefined;
    }
    if (!cluster || place.span < cluster.span) cluster = place;
    reach = Math.max(reach, place.to);
  }
  if (cluster) drop.add(cluster.pair);
  return drop;
}

/** The tokens with the pairs left out that do not read back, a few at a time, then all at once. */
function settled(tokens: Token[], around: Surroundings, careful: number): Token[] {
  for (let round = 0; ; round++) {
    const unread = unreadPairs(tokens, around);
    if (unread.size === 0) return tokens;
    const drop = round < careful ? firstToDrop(unread, tokens) : round < careful + CAREFUL_ROUNDS ? unread : null;
    tokens = tokens.filter((token) => token.kind !== "delimiter" || (drop !== null && !drop.has(token.pair)));
  }
}

/** Visible characters times the marks they keep. */
function keptMarks(tokens: readonly Token[]): number {
  let kept = 0;
  for (const [k, marks] of intendedMarks(tokens).entries()) {
    const token = tokens[k]!;
    if (token.kind === "text") kept += visibleLength(token.text) * (Number(marks.bold) + Number(marks.italic));
  }
  return kept;
}

/** A stretch of marked pieces, written the way that keeps most of their marks. */
function writeStretch(pieces: readonly MarkedPiece[], around: Surroundings): string {
  const wanted = pieces.reduce((sum, piece) => sum + visibleLength(piece.markdown) * marksOf(piece).length, 0);
  const long = pieces.length > LONG_STRETCH;
  let best: { tokens: Token[]; kept: number } | undefined;
  for (const way of long ? WAYS.slice(0, LONG_WAYS) : WAYS) {
    let tokens = moveOut(tokensOf(pieces, way), isSpace, () => true, around);
    if (way.punctuation) tokens = moveOut(tokens, isPunctuation, isWordChar, around);
    tokens = settled(tokens, around, long ? LONG_CAREFUL_ROUNDS : CAREFUL_ROUNDS);
    const kept = keptMarks(tokens);
    if (!best || kept > best.kept) best = { tokens, kept };
    if (kept === wanted) break;
  }
  return best!.tokens.map((token) => (token.kind === "text" ? token.text : DELIMITER[token.mark])).join("");
}

/** Stretches written between two yields: a paragraph of thousands of marked terms is many steps. */
const STRETCHES_PER_STEP = 128;

/**
 * The pieces as one Markdown text, every mark that CommonMark can read kept, in steps that
 * keep the page responsive (`runToEnd` takes them at once). `around` gives the characters the
 * parser sees on either side of the text.
 */
export function* markedMarkdownSteps(pieces: readonly MarkedPiece[], around: Surroundings = { before: " ", after: " " }): Generator<void, string, undefined> {
  const all = merged(pieces);
  // Gathered as parts, the last character kept aside: reading it from the text written so far
  // copies that whole text each time, which made a long paragraph of many marks quadratic.
  const written: string[] = [];
  let last = around.before;
  const write = (markdown: string) => {
    written.push(markdown);
    if (markdown !== "") last = lastOf(markdown);
  };
  let stretches = 0;
  // Stretches of marked pieces between unmarked ones read apart: each is written whole, every
  // delimiter in it paired, so none pairs across the plain text between them.
  for (let k = 0; k < all.length; ) {
    if (!hasMarks(all[k]!)) {
      write(all[k++]!.markdown);
      continue;
    }
    let end = k;
    while (end < all.length && hasMarks(all[end]!)) end++;
    const after = end < all.length ? firstOf(all[end]!.markdown) : around.after;
    write(writeStretch(all.slice(k, end), { before: last, after }));
    k = end;
    if (++stretches % STRETCHES_PER_STEP === 0) yield;
  }
  return written.join("");
}
