// Bold and italic over pieces of ready Markdown, written so that CommonMark reads every
// delimiter as one: neighbours of the same marks are merged, spaces stand outside the
// delimiters, punctuation steps outside where a word goes on right behind it, and a mark
// whose delimiters still could not open or close is left out rather than shown as asterisks.

export interface MarkedPiece {
  /** Markdown of the piece (escaped text, a code span, a link…). */
  markdown: string;
  bold: boolean;
  italic: boolean;
  /** A code span, link or formula: never split, nothing moved across its edges. */
  atomic?: boolean;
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

// The characters markdown-it's delimiter scan counts as white space and as punctuation.
const SPACE_CLASS = "[\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u202f\\u205f\\u3000]";
const PUNCTUATION_CLASS = "[\\p{P}\\p{S}]";
const WHITE_SPACE = new RegExp(SPACE_CLASS, "u");
const PUNCTUATION = new RegExp(PUNCTUATION_CLASS, "u");

type CharTest = (ch: string) => boolean;
const isSpace: CharTest = (ch) => WHITE_SPACE.test(ch);
const isPunctuation: CharTest = (ch) => PUNCTUATION.test(ch);
const isWordChar: CharTest = (ch) => !isSpace(ch) && !isPunctuation(ch);

/** The first character of `text` (a whole code point), or "" when it is empty. */
function firstOf(text: string): string {
  const code = text.codePointAt(0);
  return code === undefined ? "" : String.fromCodePoint(code);
}

/** The last character of `text` (a whole code point), or "" when it is empty. */
function lastOf(text: string): string {
  const low = text.charCodeAt(text.length - 1);
  const high = text.charCodeAt(text.length - 2);
  const pair = low >= 0xdc00 && low <= 0xdfff && high >= 0xd800 && high <= 0xdbff;
  return text.slice(text.length - (pair ? 2 : 1));
}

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

/** How many pieces from `start` on keep `mark`: the longer-lasting mark opens outside. */
function reach(pieces: readonly MarkedPiece[], start: number, mark: Mark): number {
  let end = start;
  while (end < pieces.length && pieces[end]![mark]) end++;
  return end - start;
}

function tokensOf(pieces: readonly MarkedPiece[]): Token[] {
  const tokens: Token[] = [];
  const open: { mark: Mark; pair: number }[] = [];
  let pairs = 0;
  const closeDownTo = (depth: number) => {
    while (open.length > depth) {
      const { mark, pair } = open.pop()!;
      tokens.push({ kind: "delimiter", mark, opens: false, pair });
    }
  };
  for (const [k, piece] of pieces.entries()) {
    const wanted = marksOf(piece);
    const keep = open.findIndex(({ mark }) => !wanted.includes(mark));
    if (keep >= 0) closeDownTo(keep);
    const opening = wanted
      .filter((mark) => !open.some((entry) => entry.mark === mark))
      .sort((a, b) => reach(pieces, k, b) - reach(pieces, k, a));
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

/**
 * Moves the characters passing `test` at the inner edges of each run to its middle, between
 * its closers and its openers; `needed` tells, from the character beyond the edge, whether to.
 */
function moveOut(tokens: Token[], test: CharTest, needed: CharTest): Token[] {
  const middles = new Map<number, string>();
  for (const run of runs(tokens)) {
    const middle = firstOpener(tokens, run);
    let moved = "";
    if (run.before && !run.before.atomic && middle > run.start && needed(firstChar(tokens, run.end))) {
      const found = edge(run.before.text, test, true);
      run.before.text = run.before.text.slice(0, run.before.text.length - found.length);
      moved += found;
    }
    if (run.after && !run.after.atomic && middle < run.end && needed(lastChar(tokens, run.start - 1))) {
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
  return out;
}

function lastChar(tokens: Token[], from: number): string {
  for (let k = from; k >= 0; k--) {
    const token = tokens[k]!;
    if (token.kind === "text" && token.text !== "") return lastOf(token.text);
    if (token.kind === "delimiter") return "*";
  }
  return " ";
}

function firstChar(tokens: Token[], from: number): string {
  for (let k = from; k < tokens.length; k++) {
    const token = tokens[k]!;
    if (token.kind === "text" && token.text !== "") return firstOf(token.text);
    if (token.kind === "delimiter") return "*";
  }
  return " ";
}

/**
 * The pairs with a delimiter markdown-it would not take for what it is, or with nothing
 * between opener and closer. Empty texts are gone, so neighbours are next to each other.
 */
function unreadablePairs(tokens: Token[]): Set<number> {
  const pairs = new Set<number>();
  for (const run of runs(tokens)) {
    const before = run.before ? lastOf(run.before.text) : " ";
    const after = run.after ? firstOf(run.after.text) : " ";
    const beforeSpace = isSpace(before);
    const afterSpace = isSpace(after);
    const beforePunctuation = isPunctuation(before);
    const afterPunctuation = isPunctuation(after);
    const leftFlanking = !afterSpace && (!afterPunctuation || beforeSpace || beforePunctuation);
    const rightFlanking = !beforeSpace && (!beforePunctuation || afterSpace || afterPunctuation);
    for (let k = run.start; k < run.end; k++) {
      const token = tokens[k] as Delimiter;
      const next = tokens[k + 1];
      const empty = token.opens && next?.kind === "delimiter" && next.pair === token.pair;
      if (empty || (token.opens ? !leftFlanking : !rightFlanking)) pairs.add(token.pair);
    }
  }
  return pairs;
}

/** The pieces as one Markdown text, every mark that CommonMark can read kept. */
export function markedMarkdown(pieces: readonly MarkedPiece[]): string {
  let tokens = tokensOf(merged(pieces));
  tokens = moveOut(tokens, isSpace, () => true);
  tokens = moveOut(tokens, isPunctuation, isWordChar);
  // Leaving out a pair changes its neighbours' surroundings: look again until all can be read.
  for (;;) {
    tokens = tokens.filter((token) => token.kind !== "text" || token.text !== "");
    const unreadable = unreadablePairs(tokens);
    if (unreadable.size === 0) break;
    tokens = tokens.filter((token) => token.kind !== "delimiter" || !unreadable.has(token.pair));
  }
  return tokens.map((token) => (token.kind === "text" ? token.text : DELIMITER[token.mark])).join("");
}
