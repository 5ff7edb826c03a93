// Keeps Markdown re-parsing proportional to the edit, not to the text before it.
//
// The Markdown parser re-reads a document from its start and, on an edit, re-collects every top-level
// block before the change one by one and rebuilds the tree over all of them, so each keystroke in a
// large document costs time in proportion to everything above the caret. Block structure at the start
// of a top-level block depends only on the unchanged text before it, so the parse can restart there:
// the blocks above are carried over whole from the previous tree, and only the rest is parsed. An edit
// inside plain lines of a long block needs no parse at all (see line-local-edit), nor does a blank
// line opened or removed inside a long paragraph (see blank-line-edit); one among inline marks of a
// long paragraph re-reads its own lines (see inline-window-edit). Below the edit, the parse
// stops at the first top-level block after a blank line where the new text is back in the state the
// old one was in, and the old tree's blocks from there on are taken over as they are.
import { Parser, Tree, type Input, type PartialParse, type TreeBuffer, type TreeFragment } from "@lezer/common";
import type { MarkdownParser } from "@lezer/markdown";
import { blankLineEditTree, settledBlocks } from "./blank-line-edit";
import { inlineWindowEditTree } from "./inline-window-edit";
import { lineLocalEditTree } from "./line-local-edit";
import { carryOpenMarksOverEdit, learnOpenMarksLater } from "./open-marks";
import { spliceTree } from "./tree-splice";

/** Below this many characters before the edit a plain re-parse is cheap enough. */
const minimumRestart = 64 * 1024;
/** How far a block's first line is searched for its end. */
const firstLineLimit = 4096;
/** How many top-level blocks are tried, going back from the edit, for a restart point. */
const candidateLimit = 64;
/** How many top-level blocks are tried, going on from the edit, for the start of the old tree's tail. */
const tailCandidateLimit = 16;
/** Blocks that may run on over a blank line until their end marker, which the text may lack. */
const openEnded = new Set(["HTMLBlock", "CommentBlock", "ProcessingInstruction"]);

type Piece = [Tree, number];

/** End of the line that starts at `from`, or -1 when it runs past the search limit. */
function lineEnd(input: Input, from: number): number {
  const window = input.read(from, Math.min(input.length, from + firstLineLimit));
  const newline = window.indexOf("\n");
  return newline < 0 ? -1 : from + newline;
}

/**
 * A top-level block of the old tree that starts a line, with that whole line in the unchanged text
 * before `unchangedTo`: the parser is at the document's top level there in the old and the new text alike.
 * (Indented blocks start after their indentation, so they do not qualify.)
 */
function restartPoint(tree: Tree, input: Input, unchangedTo: number, minimum: number): number | null {
  const cursor = tree.cursor();
  if (!cursor.childBefore(unchangedTo)) return null;
  for (let tried = 0; tried < candidateLimit && cursor.from >= minimum; tried++) {
    const end = lineEnd(input, cursor.from);
    if (end >= 0 && end < unchangedTo && input.read(cursor.from - 1, cursor.from) === "\n") return cursor.from;
    if (!cursor.prevSibling()) return null;
  }
  return null;
}

/**
 * The start of the line after the empty one that ends a settled top-level block of the old tree, when
 * both lie in the unchanged text before `unchangedTo`: no block is open there, whatever follows. Far
 * closer to an edit below a long paragraph than the paragraph's start.
 */
function restartAfterBlankLine(tree: Tree, input: Input, unchangedTo: number): number | null {
  const cursor = tree.cursor();
  if (!cursor.childBefore(unchangedTo)) return null;
  if (cursor.to + 2 > unchangedTo && !cursor.prevSibling()) return null;
  const at = cursor.to + 2;
  return at <= unchangedTo && settledBlocks.test(cursor.name) && input.read(cursor.to, at) === "\n\n" ? at : null;
}

/** The largest subtrees of `tree` (at `offset`) that end by `end`; null when a named node crosses `end`. */
function piecesBefore(tree: Tree, offset: number, end: number, out: Piece[]): Piece[] | null {
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i]!;
    const from = offset + tree.positions[i]!;
    if (from >= end) break;
    if (from + child.length <= end) {
      if (!(child instanceof Tree)) return null;
      out.push([child, from]);
    } else if (child instanceof Tree && child.type.isAnonymous) {
      if (!piecesBefore(child, from, end, out)) return null;
    } else {
      return null;
    }
  }
  return out;
}

/**
 * The old tree's tail that a parse of the edited text may end at: its first top-level block at or after
 * `unchangedFrom` (a position in the old text from which on nothing changed) that starts a line after
 * an empty one in the new text.
 */
function tailStart(tree: Tree, input: Input, unchangedFrom: number, delta: number): number | null {
  const cursor = tree.cursor();
  if (!cursor.childAfter(unchangedFrom)) return null;
  for (let tried = 0; tried < tailCandidateLimit; tried++) {
    const at = cursor.from + delta;
    if (cursor.from >= unchangedFrom && /^\n\n\S/.test(input.read(at - 2, at + 1))) return cursor.from;
    if (!cursor.nextSibling()) return null;
  }
  return null;
}

/**
 * True when the parse `rest` (of the text from `restart` to `end`, which ends in an empty line) leaves
 * no block open that the line at `end` could go on.
 */
function closedBefore(rest: Tree, input: Input, restart: number, end: number): boolean {
  const cursor = rest.cursor();
  if (!cursor.lastChild()) return true;
  if (openEnded.has(cursor.name) || restart + cursor.to > end - 2) return false;
  if (cursor.name === "FencedCode") {
    const marks = cursor.node.getChildren("CodeMark");
    return marks.length >= 2 && marks.at(-1)!.to === cursor.to;
  }
  // A list runs on over blank lines into its next item.
  if (cursor.name === "BulletList" || cursor.name === "OrderedList") return !/^[-+*\d]/.test(input.read(end, end + 1));
  return true;
}

/** Where the old tree's tail starts, in the old text, how far the edit moved it, and whether the old tree reached the text's end. */
interface Tail {
  from: number;
  delta: number;
  complete: boolean;
}

class SplicedParse implements PartialParse {
  private inner: PartialParse;
  private stop: number | null = null;
  constructor(
    private readonly input: Input,
    private readonly old: Tree,
    private readonly pieces: Piece[],
    private readonly restart: number,
    private tail: Tail | null,
    private readonly parseTo: (to: number) => PartialParse,
  ) {
    this.inner = parseTo(tail ? tail.from + tail.delta : input.length);
  }

  get parsedPos(): number { return this.inner.parsedPos; }
  get stoppedAt(): number | null { return this.inner.stoppedAt; }
  stopAt(pos: number): void {
    this.stop = pos;
    this.inner.stopAt(pos);
  }

  advance(): Tree | null {
    const rest = this.inner.advance();
    if (!rest) return null;
    const tail = this.tail;
    if (tail) {
      const end = tail.from + tail.delta;
      const stopped = this.stop !== null && this.stop < end;
      // An old tree that stopped short is only good up to where the editor asks this one to stop.
      const trusted = tail.complete || (this.stop !== null && this.stop <= this.old.length + tail.delta);
      const grafted = !stopped && trusted && rest.length === end - this.restart && closedBefore(rest, this.input, this.restart, end)
        ? this.graft(rest, tail) : null;
      if (grafted) return grafted;
      if (!stopped) {
        // The edit leaves a block open there: parse on to the end instead.
        this.tail = null;
        this.inner = this.parseTo(this.input.length);
        if (this.stop !== null) this.inner.stopAt(this.stop);
        return null;
      }
    }
    return this.join(rest);
  }

  private graft(rest: Tree, tail: Tail): Tree | null {
    return spliceTree(this.old, {
      from: this.restart,
      to: tail.from,
      children: rest.children,
      positions: rest.positions.map((at) => this.restart + at),
      delta: tail.delta,
    });
  }

  /** The old blocks before the restart point and `rest`, the parse of everything after it. */
  private join(rest: Tree): Tree {
    const pieces = this.pieces;
    // The rest starts at the restart point; its own top node is replaced by the joined one.
    const children: (Tree | TreeBuffer)[] = pieces.map(([tree]) => tree);
    const positions = pieces.map(([, from]) => from);
    rest.children.forEach((child, i) => {
      children.push(child);
      positions.push(this.restart + rest.positions[i]!);
    });
    return new Tree(rest.type, children, positions, this.restart + rest.length, rest.propValues).balance();
  }
}

/** A parse whose tree is known from the start. */
class FinishedParse implements PartialParse {
  parsedPos = 0;
  constructor(private readonly tree: Tree) {}
  // The tree is complete: stopping early would only make the editor parse the rest again.
  get stoppedAt(): null { return null; }
  stopAt(): void {}
  advance(): Tree {
    this.parsedPos = this.tree.length;
    return this.tree;
  }
}

/** Notes each complete tree with the text it was parsed from, which the next edit compares against. */
class RememberingParse implements PartialParse {
  constructor(
    private readonly inner: PartialParse,
    private readonly input: Input,
    private readonly texts: WeakMap<Tree, Input>,
  ) {}

  get parsedPos(): number { return this.inner.parsedPos; }
  get stoppedAt(): number | null { return this.inner.stoppedAt; }
  stopAt(pos: number): void { this.inner.stopAt(pos); }

  advance(): Tree | null {
    const tree = this.inner.advance();
    // A stopped parse that still reached the end of the text (the block around the stop ran on to it) is complete too.
    if (tree && (this.inner.stoppedAt === null || tree.length === this.input.length)) this.texts.set(tree, this.input);
    return tree;
  }
}

/** Wraps a Markdown parser so that an edit far into a document is parsed from the block before it. */
export class SplicedMarkdownParser extends Parser {
  /** The text of each complete tree this parser made. */
  private readonly texts = new WeakMap<Tree, Input>();

  /** `markdown` parses; `inline` (the same Markdown grammar) reads a paragraph's inline text on its own. */
  constructor(private readonly markdown: Parser, private readonly inline: MarkdownParser) {
    super();
  }

  createParse(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): PartialParse {
    const whole = ranges.length === 1 && ranges[0]!.from === 0;
    const local = whole && ranges[0]!.to === input.length ? this.lineLocal(input, fragments) : null;
    if (local) {
      this.texts.set(local, input);
      return new FinishedParse(local);
    }
    const parse = (whole ? this.splice(input, fragments) : null) ?? this.markdown.createParse(input, fragments, ranges);
    return whole ? new RememberingParse(parse, input, this.texts) : parse;
  }

  /** The old tree shifted, cut or joined when the one edit since it stays inside plain lines of a long block. */
  private lineLocal(input: Input, fragments: readonly TreeFragment[]): Tree | null {
    const [before, after, further] = fragments;
    if (!before || before.from !== 0 || before.offset !== 0) return null;
    const tree = before.tree;
    const old = this.texts.get(tree);
    if (!old || tree.length !== old.length) return null;
    // One change only: the fragment after it reaches the end of a tree of the whole old text, or
    // there is none, for a change at the text's end, and all past the fragment before counts as edited.
    if (after ? after.tree !== tree || after.to + after.offset !== tree.length || further?.tree === tree : !before.openEnd) return null;
    const edit = after ? { from: before.to, toOld: after.from + after.offset, toNew: after.from } : { from: before.to, toOld: tree.length, toNew: input.length };
    const shifted = lineLocalEditTree(tree, old, input, edit);
    // Typing in a long paragraph: learn its marks meanwhile, for an edit among them to come.
    const typedIn = shifted && carryOpenMarksOverEdit(tree, shifted, edit);
    if (typedIn) learnOpenMarksLater(input, [typedIn]);
    return shifted ?? blankLineEditTree(tree, old, input, edit) ?? inlineWindowEditTree(tree, old, input, edit, this.inline);
  }

  private splice(input: Input, fragments: readonly TreeFragment[]): PartialParse | null {
    const first = fragments[0];
    if (!first || first.from !== 0 || first.offset !== 0 || !first.tree.type.isTop) return null;
    const tail = this.tail(input, fragments);
    // With the old tail taken over, the parse is short wherever it starts.
    const start = restartPoint(first.tree, input, first.to, tail ? 0 : minimumRestart) ?? (tail && first.to < minimumRestart ? 0 : null);
    const afterBlank = tail ? restartAfterBlankLine(first.tree, input, first.to) : null;
    const restart = afterBlank !== null && (start === null || afterBlank > start) ? afterBlank : start;
    if (restart === null) return null;
    const pieces = piecesBefore(first.tree, 0, restart, []);
    if (!pieces) return null;
    return new SplicedParse(input, first.tree, pieces, restart, tail,
      (to) => this.markdown.createParse(input, fragments, [{ from: restart, to }]));
  }

  /** The tail of the old tree below the last changed stretch of text. */
  private tail(input: Input, fragments: readonly TreeFragment[]): Tail | null {
    const first = fragments[0]!;
    const last = fragments.at(-1)!;
    const tree = first.tree;
    if (last.tree !== tree || last === first || last.to + last.offset !== tree.length) return null;
    const old = this.texts.get(tree);
    const complete = old !== undefined && old.length === tree.length && last.to === input.length;
    const delta = -last.offset;
    const from = tailStart(tree, input, last.from + last.offset, delta);
    return from === null ? null : { from, delta, complete };
  }
}
