// The grammar's link reference definition, read in time linear in its paragraph.
//
// The library's reader joins the paragraph's text so far with each new line and reads the join
// again, so a paragraph of lines that each start like a definition ("[^1]: Note 1", as exported
// notes look) copied all its earlier lines once for every line: 20,000 of them froze the window
// for seconds. Here the lines are kept as they come and each scan carries on from where it
// stopped; what the reader decides at each line, and the tree, are the library's.
import type { BlockContext, Element, LeafBlock, LeafBlockParser, Line, MarkdownConfig } from "@lezer/markdown";
import { isSpace, parseLinkLabel, parseLinkTitle, parseURL, skipSpace, titleSearches, type CharSource, type MakeElement } from "./link-syntax";

const NEWLINE = 10;
const COLON = 58;
const OPEN_BRACKET = 91;
/** The text's length by which a label's end has been looked for as far as it is looked for. */
const LABEL_LIMIT = 1001;

/** A paragraph's lines, read as the text they make joined by line breaks, without joining them. */
class LineText implements CharSource {
  private readonly lines: string[] = [];
  private readonly starts: number[] = [];
  length = 0;
  /** The line read last: reads go forward, mostly within one line or the next. */
  private current = 0;

  constructor(first: string) {
    this.add(first);
  }

  add(line: string): void {
    if (this.lines.length) this.length++;
    this.starts.push(this.length);
    this.lines.push(line);
    this.length += line.length;
  }

  charCodeAt(pos: number): number {
    if (!(pos >= 0 && pos < this.length)) return NaN;
    if (!this.holds(this.current, pos)) this.current = this.holds(this.current + 1, pos) ? this.current + 1 : this.lineAt(pos);
    const line = this.lines[this.current]!;
    const at = pos - this.starts[this.current]!;
    return at === line.length ? NEWLINE : line.charCodeAt(at);
  }

  /** Whether line `index`, with the line break after it, holds `pos`. */
  private holds(index: number, pos: number): boolean {
    const start = this.starts[index];
    return start !== undefined && pos >= start && pos <= start + this.lines[index]!.length;
  }

  private lineAt(pos: number): number {
    let low = 0;
    let high = this.starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.starts[mid]! <= pos) low = mid;
      else high = mid - 1;
    }
    return low;
  }
}

/**
 * Where the line that `from` is in ends, when only blanks stand between (its line break, or the
 * text's end); -1 when something else does. Carries on from the last answer for the same `from`
 * while that was the text's end, which may grow.
 */
class LineEnd {
  private from = -1;
  private reached = -1;

  at(text: CharSource, from: number): number {
    if (from !== this.from) {
      this.from = from;
      this.reached = from;
    }
    if (this.reached < 0 || this.reached < text.length && text.charCodeAt(this.reached) === NEWLINE) return this.reached;
    let pos = this.reached;
    for (; pos < text.length; pos++) {
      const next = text.charCodeAt(pos);
      if (next === NEWLINE) break;
      if (!isSpace(next)) {
        pos = -1;
        break;
      }
    }
    this.reached = pos;
    return pos;
  }
}

/** What the reader looks for next, in order; a failed reader reads no more. */
const Stage = { Failed: 0, Start: 1, Label: 2, Link: 3, Title: 4 } as const;

class LinkReferenceReader implements LeafBlockParser {
  private stage: number = Stage.Start;
  private readonly elts: Element[] = [];
  /** Where the reading stands, from the paragraph's start. */
  private pos = 0;
  private readonly start: number;
  private readonly text: LineText;
  private readonly elt: MakeElement;
  private readonly titles = titleSearches();
  /** How far the blanks after the destination have been read. */
  private blanksTo = -1;
  /** Set once the label's first characters are all read without its end. */
  private labelUnclosed = false;
  private readonly afterLink = new LineEnd();
  private readonly afterTitle = new LineEnd();

  constructor(cx: BlockContext, leaf: LeafBlock) {
    this.start = leaf.start;
    this.text = new LineText(leaf.content);
    this.elt = (type, from, to) => cx.elt(type, from, to);
    this.advance();
  }

  nextLine(cx: BlockContext, line: Line, leaf: LeafBlock): boolean {
    if (this.stage === Stage.Failed) return false;
    this.text.add((line as unknown as { scrub(): string }).scrub());
    const finish = this.advance();
    return finish > -1 && finish < this.text.length && this.complete(cx, leaf, finish);
  }

  finish(cx: BlockContext, leaf: LeafBlock): boolean {
    return (this.stage === Stage.Link || this.stage === Stage.Title) && skipSpace(this.text, this.pos) === this.text.length
      && this.complete(cx, leaf, this.text.length);
  }

  private complete(cx: BlockContext, leaf: LeafBlock, length: number): boolean {
    cx.addLeafElement(leaf, cx.elt("LinkReference", this.start, this.start + length, this.elts));
    return true;
  }

  /** Takes `found` as the next piece: true when it is one, false when it is still to come, and failed when it cannot come. */
  private next(found: Element | false | null): boolean {
    if (found) {
      this.pos = found.to - this.start;
      this.elts.push(found);
      this.stage++;
      return true;
    }
    if (found === false) this.stage = Stage.Failed;
    return false;
  }

  /** Where the definition ends once the next line shows it does not go on; -1 while it may, or cannot be one. */
  private advance(): number {
    const { text, start, elt } = this;
    for (;;) {
      switch (this.stage) {
        case Stage.Failed:
          return -1;
        case Stage.Start: {
          if (this.labelUnclosed) return -1;
          const label = parseLinkLabel(text, 0, start, true, elt);
          // Only the label's first characters are read for its end: once they are all there, it has none.
          if (label === null && text.length >= LABEL_LIMIT) this.labelUnclosed = true;
          if (!this.next(label)) return -1;
          if (text.charCodeAt(this.pos) !== COLON) {
            this.stage = Stage.Failed;
            return -1;
          }
          this.elts.push(elt("LinkMark", this.pos + start, this.pos + start + 1));
          this.pos++;
          break;
        }
        case Stage.Label:
          // Blanks before the destination, read once: nothing else reads from here on.
          this.pos = skipSpace(text, this.pos);
          if (!this.next(parseURL(text, this.pos, start, elt))) return -1;
          break;
        case Stage.Link:
          return this.linkEnd();
        case Stage.Title:
          return this.afterTitle.at(text, this.pos);
      }
    }
  }

  /** After the destination: a title, then only blanks to the line's end, or only blanks right after it. */
  private linkEnd(): number {
    const { text, start, elt } = this;
    this.blanksTo = skipSpace(text, Math.max(this.pos, this.blanksTo));
    let end = 0;
    if (this.blanksTo > this.pos) {
      const title = parseLinkTitle(text, this.blanksTo, start, this.titles, elt);
      if (title) {
        const titleEnd = this.afterTitle.at(text, title.to - start);
        if (titleEnd > 0) {
          this.next(title);
          end = titleEnd;
        }
      }
    }
    if (!end) end = this.afterLink.at(text, this.pos);
    return end > 0 && end < text.length ? end : -1;
  }
}

function linkReference(cx: BlockContext, leaf: LeafBlock): LeafBlockParser | null {
  return leaf.content.charCodeAt(0) === OPEN_BRACKET ? new LinkReferenceReader(cx, leaf) : null;
}

/** Puts the linear reader in place of the library's, under the same name and at the same place. */
export const linearLinkReference: MarkdownConfig = { parseBlock: [{ name: "LinkReference", leaf: linkReference }] };
