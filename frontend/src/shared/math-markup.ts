// TeX between dollar signs: "$...$" inline and "$$...$$" display. Only tokens are made here;
// each parser's owner decides what a formula renders as.
import type MarkdownIt from "markdown-it";
import type { StateBlock, StateInline } from "markdown-it";

export const INLINE_MATH_MAX = 4_095;
export const DISPLAY_MATH_MAX = 16_384;

const DOLLAR = 0x24;
const BACKSLASH = 0x5c;
const LINE_FEED = 0x0a;

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

// Where each inline state's last formula closed.
const lastClose = new WeakMap<StateInline, number>();

function mathInline(state: StateInline, silent: boolean): boolean {
  const { src, posMax } = state;
  const open = state.pos;
  if (src.charCodeAt(open) !== DOLLAR || open + 1 >= posMax) return false;
  const first = src.charCodeAt(open + 1);
  if (first === DOLLAR || state.md.utils.isWhiteSpace(first)) return false;
  // The second of two plain dollar signs does not open either: "$$" in running text is text.
  const previous = src.charCodeAt(open - 1);
  if (previous === DOLLAR && src.charCodeAt(open - 2) !== BACKSLASH && lastClose.get(state) !== open - 1) return false;

  // The first unescaped dollar sign closes; a line break or the length limit ends the search.
  const last = Math.min(posMax, open + INLINE_MATH_MAX + 2);
  let close = -1;
  for (let pos = open + 1; pos < last; pos++) {
    const code = src.charCodeAt(pos);
    if (code === LINE_FEED) return false;
    if (code === DOLLAR && src.charCodeAt(pos - 1) !== BACKSLASH) {
      close = pos;
      break;
    }
  }
  if (close < 0) return false;
  if (state.md.utils.isWhiteSpace(src.charCodeAt(close - 1))) return false;
  if (close + 1 < posMax && isDigit(src.charCodeAt(close + 1))) return false;

  if (!silent) {
    const token = state.push("math_inline", "math", 0);
    token.markup = "$";
    token.content = src.slice(open + 1, close);
  }
  lastClose.set(state, close);
  state.pos = close + 1;
  return true;
}

/** The text of `line` from its first character after the indentation to its end. */
function lineText(state: StateBlock, line: number): string {
  return state.src.slice(state.bMarks[line]! + state.tShift[line]!, state.eMarks[line]!);
}

/** Whether the text ends in "$$" that no backslash escapes. */
function endsWithDollars(text: string): boolean {
  if (!text.endsWith("$$")) return false;
  let backslashes = 0;
  while (text.charCodeAt(text.length - 3 - backslashes) === BACKSLASH) backslashes++;
  return backslashes % 2 === 0;
}

/**
 * A line "$$" alone closes, as for a fence not when indented as code; so does a line of TeX
 * that ends in "$$", as other Markdown tools write "\end{aligned}$$". A line opening with
 * "$$" is a one-line formula or an opener, never the end of TeX.
 */
function closingText(state: StateBlock, line: number): string | null {
  const text = lineText(state, line).trimEnd();
  if (text === "$$") return state.sCount[line]! - state.blkIndent >= 4 ? null : "";
  if (text.startsWith("$$") || !endsWithDollars(text)) return null;
  return text.slice(0, -2);
}

/**
 * What is known of the lines from `from` on in one block context: lines `from` to
 * `scanned` - 1 hold no closing line, and `reach[k]` is the least content that lines `from`
 * to `from` + k - 1 add (each line's text after its indentation and a line break). `ends`
 * tells what line `scanned` is once the scan has stopped there.
 */
interface ClosingScan {
  blkIndent: number;
  endLine: number;
  from: number;
  scanned: number;
  reach: number[];
  ends: "closing" | "block-end" | null;
}

// One entry per running block tokenize call: while it runs, the lines ahead of its current
// line read the same, so every opener in it can share one scan instead of rescanning to the
// end (unclosed openers would otherwise cost quadratic time).
const contexts = new WeakMap<StateBlock, { scan: ClosingScan | null }[]>();

function contextScan(state: StateBlock, from: number, endLine: number): ClosingScan {
  const stack = contexts.get(state);
  const context = stack?.[stack.length - 1];
  const known = context?.scan;
  if (known && known.blkIndent === state.blkIndent && known.endLine === endLine && known.from <= from && from <= known.scanned) {
    return known;
  }
  const scan: ClosingScan = { blkIndent: state.blkIndent, endLine, from, scanned: from, reach: [0], ends: null };
  if (context) context.scan = scan;
  return scan;
}

/** The closing line for an opener on `startLine`, or -1 when none gives content within the limit. */
function closingLine(state: StateBlock, startLine: number, endLine: number, openingRest: number): number {
  const from = startLine + 1;
  const scan = contextScan(state, from, endLine);
  const base = scan.reach[from - scan.from]!;
  const least = () => openingRest + scan.reach[scan.scanned - scan.from]! - base;
  while (scan.ends === null) {
    // Past the limit no later closing line can give a formula: stop scanning.
    if (least() > DISPLAY_MATH_MAX) return -1;
    const line = scan.scanned;
    if (line >= endLine) {
      scan.ends = "block-end";
      break;
    }
    const start = state.bMarks[line]! + state.tShift[line]!;
    const end = state.eMarks[line]!;
    // A non-empty line outdented from the enclosing block ends it, as for a fence.
    if (start < end && state.sCount[line]! < state.blkIndent) scan.ends = "block-end";
    else if (closingText(state, line) !== null) scan.ends = "closing";
    else {
      scan.reach.push(scan.reach[scan.reach.length - 1]! + 1 + (end - start));
      scan.scanned++;
    }
  }
  return scan.ends === "closing" && least() <= DISPLAY_MATH_MAX ? scan.scanned : -1;
}

function mathBlock(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  // Like a fence: indented by four or more it is code (also where code cannot interrupt).
  if (state.sCount[startLine]! - state.blkIndent >= 4) return false;
  const begin = state.bMarks[startLine]! + state.tShift[startLine]!;
  if (state.src.charCodeAt(begin) !== DOLLAR || state.src.charCodeAt(begin + 1) !== DOLLAR) return false;
  const opening = lineText(state, startLine);

  let content: string;
  let closeLine = startLine;
  if (opening.length > 3 && opening.endsWith("$$")) {
    content = opening.slice(2, -2);
  } else {
    const rest = opening.slice(2);
    closeLine = closingLine(state, startLine, endLine, rest.length);
    if (closeLine < 0) return false;
    content = rest + "\n" + state.getLines(startLine + 1, closeLine, state.blkIndent, false);
    // The TeX before a closing "$$" ends the content, at the enclosing block's indentation.
    if (closingText(state, closeLine) !== "") {
      const last = state.getLines(closeLine, closeLine + 1, state.blkIndent, false).trimEnd().slice(0, -2);
      content += (closeLine > startLine + 1 ? "\n" : "") + last;
    }
  }
  if (content.length > DISPLAY_MATH_MAX) return false;
  if (silent) return true;

  const token = state.push("math_block", "div", 0);
  token.block = true;
  token.markup = "$$";
  token.content = content.trim();
  token.map = [startLine, closeLine + 1];
  state.line = closeLine + 1;
  return true;
}

/** Adds the inline and display mathematics rules to `md` and answers it. */
export function mathMarkup(md: MarkdownIt): MarkdownIt {
  const tokenize = md.block.tokenize;
  md.block.tokenize = function (state, startLine, endLine) {
    let stack = contexts.get(state);
    if (!stack) contexts.set(state, (stack = []));
    stack.push({ scan: null });
    try {
      tokenize.apply(this, [state, startLine, endLine]);
    } finally {
      stack.pop();
    }
  };
  md.inline.ruler.after("escape", "math_inline", mathInline);
  md.block.ruler.before("fence", "math_block", mathBlock, {
    alt: ["paragraph", "reference", "blockquote", "list"],
  });
  return md;
}
