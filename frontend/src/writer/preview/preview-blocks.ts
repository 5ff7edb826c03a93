// The top-level blocks of a previewed text, parsed again only where the text changed.
//
// A top-level block that starts two lines or more above an edit, after a blank line, is a place
// where the block parser stands at the document's top level in the old and the new text alike;
// so is one that starts after a blank line two lines or more below the edit, when the re-parsed
// part before it ends in a block that cannot run on. Only the text between two such places is
// parsed again; the blocks outside keep their tokens and the HTML rendered from them.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import { differenceSpan, type TextEdit } from "./text-difference";

export interface ParsedBlock {
  /** Zero-based first source line of the block in the current text. */
  line: number;
  /** The block's tokens; their line maps count from wherever they were parsed. */
  tokens: Token[];
  /** The HTML rendered from the tokens, and what it was rendered with. */
  html?: string;
  inputs?: string;
  /** The ids its headings were rendered with. */
  ids?: string[];
  /** The block as last answered, kept while its line and HTML stay. */
  shown?: { line: number; html: string };
  /** Whether it holds a display-formula opener left without a closing line; read once. */
  opener?: boolean;
}

/** Where a parse differs from the one before it: `removed` gave way to the `count` blocks from `at`. */
export interface ParsedRegion {
  at: number;
  count: number;
  removed: ParsedBlock[];
}

/** The blocks of a text, with the region that changed since the previous parse (absent after a whole parse). */
export interface BlockParse {
  blocks: ParsedBlock[];
  region?: ParsedRegion;
}

interface ParsedText {
  text: string;
  lineStarts: number[];
  blocks: ParsedBlock[];
  references: unknown;
  region?: ParsedRegion;
}

/** How many places below an edit are tried before the whole text is parsed instead. */
const endCandidates = 8;
/** Blocks that may take in the lines after a blank line. */
const openEnded = new Set(["bullet_list_open", "ordered_list_open", "code_block"]);
/**
 * A line that may define a link reference, which links anywhere in the text can use: after any
 * quote marks, list markers and indentation, a label that ends in "]:" or runs on past the line.
 * Each mark starts with a character a space is not, so the pattern reads a line once.
 */
const referenceLine = /^[ \t]*(?:(?:>|[-*+][ \t]|\d{1,9}[.)][ \t])[ \t]*)*\[(?:[^[\]\\\n]|\\[^\n]|\\$)*(?:\]:|$)/m;
/** Display mathematics may close far below a blank line. */
const displayMath = "$$";
/** A line of text that starts with "$$": an opener that a line typed anywhere below may close. */
const openerLine = /(?:^|\n)[ \t]*\$\$/;

function holdsOpener(block: ParsedBlock): boolean {
  block.opener ??= block.tokens.some((token) => token.type === "inline" && openerLine.test(token.content));
  return block.opener;
}

function lineStartsOf(text: string): number[] {
  const starts = [0];
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  return starts;
}

/**
 * The line starts of `text`, made from those of `old` whose text differs from it only in
 * `start`..`old.length - end`: the starts before stay, those after move, the ones between are read.
 */
function lineStartsAfterEdit(old: ParsedText, text: string, start: number, end: number): number[] {
  const { lineStarts } = old;
  const kept = lineAt(lineStarts, start) + 1;
  const starts = lineStarts.slice(0, kept);
  const changedEnd = text.length - end;
  for (let at = text.indexOf("\n", start); at >= 0 && at < changedEnd; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  const delta = text.length - old.text.length;
  // Old starts whose line break lies in the common end.
  for (let i = lineAt(lineStarts, old.text.length - end) + 1; i < lineStarts.length; i++) starts.push(lineStarts[i]! + delta);
  return starts;
}

/** Index of the line holding character `pos`. */
function lineAt(starts: readonly number[], pos: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle]! <= pos) low = middle;
    else high = middle - 1;
  }
  return low;
}

function blankLine(parsed: ParsedText, line: number): boolean {
  const { text, lineStarts } = parsed;
  const end = line + 1 < lineStarts.length ? lineStarts[line + 1]! - 1 : text.length;
  return text.slice(lineStarts[line], end).trim() === "";
}

/** The tokens cut into top-level blocks: each ends where the nesting returns to zero. */
function splitBlocks(tokens: Token[], lineOffset: number): ParsedBlock[] {
  const blocks: ParsedBlock[] = [];
  let depth = 0;
  let start = 0;
  tokens.forEach((token, index) => {
    depth += token.nesting;
    if (depth !== 0) return;
    const slice = tokens.slice(start, index + 1);
    blocks.push({ line: (slice[0]!.map?.[0] ?? 0) + lineOffset, tokens: slice });
    start = index + 1;
  });
  return blocks;
}

/** The source lines of a block. */
function source(parsed: ParsedText, block: ParsedBlock): string {
  const [start, end] = block.tokens[0]!.map ?? [0, 0];
  const { lineStarts, text } = parsed;
  const last = block.line + (end - start);
  return text.slice(lineStarts[block.line], last < lineStarts.length ? lineStarts[last] : text.length);
}

export class PreviewBlocks {
  private previous: ParsedText | null = null;

  constructor(private readonly md: MarkdownIt, private readonly env: () => object) {}

  /** The blocks of `text`; `edit` may tell how it came from the text parsed before. */
  parse(text: string, edit?: TextEdit): BlockParse {
    const parsed = (this.previous && this.reparse(this.previous, text, edit)) ?? this.parseWhole(text);
    this.previous = parsed;
    return { blocks: parsed.blocks, region: parsed.region };
  }

  private parseWhole(text: string): ParsedText {
    const env = this.env() as { references?: unknown };
    const blocks = splitBlocks(this.md.parse(text, env), 0);
    return { text, lineStarts: lineStartsOf(text), blocks, references: env.references };
  }

  /** Re-parsed blocks whose source is that of a replaced block take its tokens, and so its HTML. */
  private keepUnchanged(old: ParsedText, replaced: ParsedBlock[], parsed: ParsedText, at: number, count: number): void {
    const bySource = new Map<string, ParsedBlock>();
    for (const block of replaced) bySource.set(source(old, block), block);
    for (let i = at; i < at + count; i++) {
      const block = parsed.blocks[i]!;
      const key = source(parsed, block);
      const same = bySource.get(key);
      if (!same) continue;
      // Each old block once: two blocks never share tokens.
      bySource.delete(key);
      parsed.blocks[i] = { ...same, line: block.line };
    }
  }

  private reparse(old: ParsedText, text: string, edit?: TextEdit): ParsedText | null {
    if (old.text === text) return { ...old, region: { at: 0, count: 0, removed: [] } };
    const { start, end } = differenceSpan(old.text, text, edit);
    const lineStarts = lineStartsAfterEdit(old, text, start, end);
    const firstChanged = lineAt(lineStarts, start);
    const lastChangedOld = lineAt(old.lineStarts, old.text.length - end);
    const shift = lineStarts.length - old.lineStarts.length;

    const { blocks } = old;
    // The part parsed again starts no later than the first unclosed opener.
    const opener = blocks.findIndex(holdsOpener);
    let first = -1;
    for (let i = opener < 0 ? blocks.length - 1 : opener; i >= 0; i--) {
      const line = blocks[i]!.line;
      if (line <= firstChanged - 2 && (line === 0 || blankLine(old, line - 1))) {
        first = i;
        break;
      }
    }
    const from = first < 0 ? 0 : blocks[first]!.line;
    const before = first < 0 ? [] : blocks.slice(0, first);

    let tried = 0;
    for (let last = Math.max(first, 0); last <= blocks.length; last++) {
      const atEnd = last === blocks.length;
      const oldLine = atEnd ? old.lineStarts.length : blocks[last]!.line;
      if (!atEnd && (oldLine < lastChangedOld + 2 || !blankLine(old, oldLine - 1))) continue;
      if (!atEnd && ++tried > endCandidates) return null;
      const to = oldLine + shift;
      const oldPart = old.text.slice(old.lineStarts[from], atEnd ? old.text.length : old.lineStarts[oldLine]);
      const part = text.slice(lineStarts[from], atEnd ? text.length : lineStarts[to]);
      if (referenceLine.test(oldPart) || referenceLine.test(part)) return null;
      if (!atEnd && (oldPart.includes(displayMath) || part.includes(displayMath))) continue;
      const env = { ...this.env(), references: old.references };
      const fresh = splitBlocks(this.md.parse(part, env), from);
      const tail = fresh.at(-1);
      const tailEnd = tail ? (tail.tokens[0]!.map?.[1] ?? 0) + from : from;
      if (!atEnd && tail && (tailEnd > to - 1 || openEnded.has(tail.tokens[0]!.type))) continue;
      const after = shift === 0 ? blocks.slice(last) : blocks.slice(last).map((block) => ({ ...block, line: block.line + shift }));
      const removed = blocks.slice(Math.max(first, 0), last);
      const region = { at: before.length, count: fresh.length, removed };
      const parsed = { text, lineStarts, blocks: [...before, ...fresh, ...after], references: old.references, region };
      this.keepUnchanged(old, removed, parsed, before.length, fresh.length);
      return parsed;
    }
    return null;
  }
}
