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
const WHITE_SPACE = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]/;
const PUNCTUATION = /[\p{P}\p{S}]/u;
const LEADING_SPACE = /^[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]+/;
const TRAILING_SPACE = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]+$/;
const LEADING_PUNCTUATION = /^[\p{P}\p{S}]+/u;
const TRAILING_PUNCTUATION = /[\p{P}\p{S}]+$/u;

function marksOf(piece: MarkedPiece): Mark[] {
  return (["bold", "italic"] as const).filter((mark) => piece[mark]);
}

const isBlank = (piece: MarkedPiece) => !piece.atomic && piece.markdown.trim() === "";
const sameMarks = (a: MarkedPiece, b: MarkedPiece) => a.bold === b.bold && a.italic === b.italic;

/** Blank pieces take the marks both neighbours share; neighbours of equal marks are joined. */
function merged(pieces: readonly MarkedPiece[]): MarkedPiece[] {
  const kept = pieces.filter((piece) => piece.markdown !== "");
  const out: MarkedPiece[] = [];
  for (const [k, piece] of kept.entries()) {
    let current = piece;
    if (isBlank(piece)) {
      const before = out.at(-1);
      const after = kept.slice(k + 1).find((next) => !isBlank(next));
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

const isWordChar = (ch: string) => !WHITE_SPACE.test(ch) && !PUNCTUATION.test(ch);

/**
 * Moves what the patterns find at the inner edges of each run to its middle, between its
 * closers and its openers; `needed` tells, from the character beyond the edge, whether to.
 */
function moveOut(tokens: Token[], leading: RegExp, trailing: RegExp, needed: (beyond: string) => boolean): void {
  for (const run of runs(tokens).reverse()) {
    const middle = firstOpener(tokens, run);
    let moved = "";
    if (run.before && !run.before.atomic && middle > run.start && needed(firstChar(tokens, run.end))) {
      const found = trailing.exec(run.before.text)?.[0] ?? "";
      run.before.text = run.before.text.slice(0, run.before.text.length - found.length);
      moved += found;
    }
    if (run.after && !run.after.atomic && middle < run.end && needed(lastChar(tokens, run.start - 1))) {
      const found = leading.exec(run.after.text)?.[0] ?? "";
      run.after.text = run.after.text.slice(found.length);
      moved += found;
    }
    if (moved !== "") tokens.splice(middle, 0, { kind: "text", text: moved, atomic: false });
  }
}

function lastChar(tokens: Token[], from: number): string {
  for (let k = from; k >= 0; k--) {
    const token = tokens[k]!;
    if (token.kind === "text" && token.text !== "") return token.text.at(-1)!;
    if (token.kind === "delimiter") return "*";
  }
  return " ";
}

function firstChar(tokens: Token[], from: number): string {
  for (let k = from; k < tokens.length; k++) {
    const token = tokens[k]!;
    if (token.kind === "text" && token.text !== "") return token.text[0]!;
    if (token.kind === "delimiter") return "*";
  }
  return " ";
}

/** The pair of the first delimiter markdown-it would not take for what it is, or -1. */
function failingPair(tokens: Token[]): number {
  for (let k = 0; k < tokens.length; k++) {
    const token = tokens[k]!;
    if (token.kind !== "delimiter") continue;
    let start = k;
    let end = k;
    while (start > 0 && tokens[start - 1]!.kind === "delimiter") start--;
    while (end + 1 < tokens.length && tokens[end + 1]!.kind === "delimiter") end++;
    const before = lastChar(tokens, start - 1);
    const after = firstChar(tokens, end + 1);
    const beforeSpace = WHITE_SPACE.test(before);
    const afterSpace = WHITE_SPACE.test(after);
    const beforePunctuation = PUNCTUATION.test(before);
    const afterPunctuation = PUNCTUATION.test(after);
    const leftFlanking = !afterSpace && (!afterPunctuation || beforeSpace || beforePunctuation);
    const rightFlanking = !beforeSpace && (!beforePunctuation || afterSpace || afterPunctuation);
    if (token.opens ? !leftFlanking : !rightFlanking) return token.pair;
  }
  return -1;
}

/** Opener and closer with nothing but empty text between them: no mark at all. */
function emptyPair(tokens: Token[]): number {
  for (let k = 0; k < tokens.length; k++) {
    const token = tokens[k]!;
    if (token.kind !== "delimiter" || !token.opens) continue;
    let next = k + 1;
    while (next < tokens.length && tokens[next]!.kind === "text" && (tokens[next] as Text).text === "") next++;
    const closer = tokens[next];
    if (closer?.kind === "delimiter" && closer.pair === token.pair) return token.pair;
  }
  return -1;
}

function withoutPair(tokens: Token[], pair: number): Token[] {
  return tokens.filter((token) => token.kind !== "delimiter" || token.pair !== pair);
}

/** The pieces as one Markdown text, every mark that CommonMark can read kept. */
export function markedMarkdown(pieces: readonly MarkedPiece[]): string {
  let tokens = tokensOf(merged(pieces));
  moveOut(tokens, LEADING_SPACE, TRAILING_SPACE, () => true);
  moveOut(tokens, LEADING_PUNCTUATION, TRAILING_PUNCTUATION, isWordChar);
  for (;;) {
    const pair = emptyPair(tokens) >= 0 ? emptyPair(tokens) : failingPair(tokens);
    if (pair < 0) break;
    tokens = withoutPair(tokens, pair);
  }
  return tokens.map((token) => (token.kind === "text" ? token.text : DELIMITER[token.mark])).join("");
}
