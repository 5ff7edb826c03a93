// Keeps Markdown re-parsing proportional to the edit, not to the text before it.
//
// The Markdown parser re-reads a document from its start and, on an edit, re-collects every top-level
// block before the change one by one and rebuilds the tree over all of them, so each keystroke in a
// large document costs time in proportion to everything above the caret. Block structure at the start
// of a top-level block depends only on the unchanged text before it, so the parse can restart there:
// the blocks above are carried over whole from the previous tree, and only the rest is parsed. An edit
// inside plain lines of a long block needs no parse at all (see line-local-edit), nor does a blank
// line opened or removed inside a long paragraph (see blank-line-edit).
import { Parser, Tree, type Input, type PartialParse, type TreeBuffer, type TreeFragment } from "@lezer/common";
import { blankLineEditTree } from "./blank-line-edit";
import { lineLocalEditTree } from "./line-local-edit";

/** Below this many characters before the edit a plain re-parse is cheap enough. */
const minimumRestart = 64 * 1024;
/** How far a block's first line is searched for its end. */
const firstLineLimit = 4096;
/** How many top-level blocks are tried, going back from the edit, for a restart point. */
const candidateLimit = 64;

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
function restartPoint(tree: Tree, input: Input, unchangedTo: number): number | null {
  const cursor = tree.cursor();
  if (!cursor.childBefore(unchangedTo)) return null;
  for (let tried = 0; tried < candidateLimit && cursor.from >= minimumRestart; tried++) {
    const end = lineEnd(input, cursor.from);
    if (end >= 0 && end < unchangedTo && input.read(cursor.from - 1, cursor.from) === "\n") return cursor.from;
    if (!cursor.prevSibling()) return null;
  }
  return null;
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

class SplicedParse implements PartialParse {
  constructor(
    private readonly inner: PartialParse,
    private readonly pieces: Piece[],
    private readonly restart: number,
  ) {}

  get parsedPos(): number { return this.inner.parsedPos; }
  get stoppedAt(): number | null { return this.inner.stoppedAt; }
  stopAt(pos: number): void { this.inner.stopAt(pos); }

  advance(): Tree | null {
    const rest = this.inner.advance();
    if (!rest) return null;
    // The rest starts at the restart point; its own top node is replaced by the joined one.
    const children: (Tree | TreeBuffer)[] = this.pieces.map(([tree]) => tree);
    const positions = this.pieces.map(([, from]) => from);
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

  constructor(private readonly markdown: Parser) {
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
    if (!before || !after || before.from !== 0 || before.offset !== 0 || after.tree !== before.tree) return null;
    const tree = before.tree;
    const old = this.texts.get(tree);
    // One change only: the fragment after it reaches the end of a tree of the whole old text.
    if (!old || tree.length !== old.length || after.to + after.offset !== tree.length || further?.tree === tree) return null;
    const edit = { from: before.to, toOld: after.from + after.offset, toNew: after.from };
    return lineLocalEditTree(tree, old, input, edit) ?? blankLineEditTree(tree, old, input, edit);
  }

  private splice(input: Input, fragments: readonly TreeFragment[]): PartialParse | null {
    const first = fragments[0];
    if (!first || first.from !== 0 || first.offset !== 0 || !first.tree.type.isTop) return null;
    const restart = restartPoint(first.tree, input, first.to);
    if (restart === null) return null;
    const pieces = piecesBefore(first.tree, 0, restart, []);
    if (!pieces) return null;
    const inner = this.markdown.createParse(input, fragments, [{ from: restart, to: input.length }]);
    return new SplicedParse(inner, pieces, restart);
  }
}
