// Re-parsing an edit that stays inside plain lines of a long paragraph or fenced block.
//
// The Markdown parser reads a paragraph or a fence as one unit, so a keystroke inside a block of
// 70,000 lines re-reads all of them. An edit whose old and new lines hold nothing that starts, ends
// or interrupts Markdown syntax changes no node, though: every node keeps its place, the ones after
// the edit move by its length and the ones around it grow. The old tree is shifted instead, sharing
// each subtree that does not cover the edit, so the work follows the tree's depth, not the block.
import { Tree, TreeBuffer, type Input, type SyntaxNode } from "@lezer/common";

/** One edit: `from`-`toOld` in the old text became `from`-`toNew` in the new one. */
export interface Edit {
  from: number;
  toOld: number;
  toNew: number;
}

/** Blocks shorter than this re-parse fast enough the usual way. */
export const minimumBlock = 16 * 1024;
/** How far a line is searched for its ends. */
const lineLimit = 4096;

/** Inline syntax characters (code, emphasis, links, images, HTML, entities, escapes, link titles). */
export const inlineSyntax = /[`*_[\]<>!&;\\"'()]/;
/** A line that goes on a paragraph: not blank, starting with no block marker. */
export function continuesParagraph(line: string): boolean {
  return /^[ \t]*[^\s#>+*=_`~<[-]/.test(line) && !/^[ \t]*\d+[.)]/.test(line);
}
/** A line that goes on a paragraph and ends in no hard break. */
export function plainParagraphLine(line: string): boolean {
  return continuesParagraph(line) && !/ {2}$/.test(line);
}
/** A line inside a fenced block that cannot close it. */
function plainFenceLine(line: string): boolean {
  return !/^[ \t]*[`~]/.test(line);
}

/** Nodes that may stretch over the edited lines: they do not look at the text inside them. */
const containers = new Set(["Emphasis", "StrongEmphasis", "InlineCode", "Link", "Image", "CodeText"]);

function leadingSpace(text: string): string {
  return /^[ \t]*/.exec(text)![0];
}

/** The innermost paragraph or fenced block around the edit, or null. */
function editedBlock(tree: Tree, edit: Edit): SyntaxNode | null {
  for (let node: SyntaxNode | null = tree.resolve(edit.from, -1); node; node = node.parent) {
    if (node.name === "Paragraph" || node.name === "FencedCode") {
      return node.from < edit.from && node.to >= edit.toOld ? node : null;
    }
  }
  return null;
}

function topLevel(node: SyntaxNode): SyntaxNode {
  while (node.parent && !node.parent.type.isTop) node = node.parent;
  return node;
}

/** Start of the line around `pos` (not before `floor`), or -1 when the line is too long. */
export function lineStart(input: Input, pos: number, floor: number): number {
  const from = Math.max(floor, pos - lineLimit);
  const newline = input.read(from, pos).lastIndexOf("\n");
  if (newline >= 0) return from + newline + 1;
  return from === floor ? floor : -1;
}

/** End of the line around `pos` (not after `ceiling`), or -1 when the line is too long. */
export function lineEnd(input: Input, pos: number, ceiling: number): number {
  const to = Math.min(ceiling, pos + lineLimit);
  const newline = input.read(pos, to).indexOf("\n");
  if (newline >= 0) return pos + newline;
  return to === ceiling ? ceiling : -1;
}

/** Start of the run of non-blank characters that ends at `pos`, not before `floor`. */
function wordStart(input: Input, pos: number, floor: number): number {
  const text = input.read(floor, pos);
  return floor + text.search(/\S*$/);
}

/** End of the run of non-blank characters that starts at `pos`, not after `ceiling`. */
function wordEnd(input: Input, pos: number, ceiling: number): number {
  return pos + /^\S*/.exec(input.read(pos, ceiling))![0].length;
}

/** True when every node over the open range `from`-`to` holds it whole and ignores its text. */
function onlyContainersOver(tree: Tree, from: number, to: number, block: SyntaxNode): boolean {
  let ok = true;
  tree.iterate({
    from,
    to,
    enter(node) {
      if (!ok || node.to <= from || node.from >= to) return false;
      if (grows(node.name, node.from, node.to, { from, to }, block)) return undefined;
      ok = false;
      return false;
    },
  });
  return ok;
}

type Range = { from: number; to: number };

/** True for a node at `from`-`to` that holds `region` whole and ignores its text: it grows with the edit. */
function grows(name: string, from: number, to: number, region: Range, block: Range): boolean {
  return from <= region.from && to >= region.to && (containers.has(name) || (from <= block.from && to >= block.to));
}

/** Positions of the shifted tree: the old edit range `from`-`toOld` now ends at `toNew`. */
class Shift {
  readonly delta: number;
  constructor(readonly edit: Edit, private readonly region: Range, private readonly block: Range) {
    this.delta = edit.toNew - edit.toOld;
  }
  /** A node's new start: the edited text goes in front of a node that starts where it ends. */
  start(pos: number): number {
    return pos < this.edit.toOld ? pos : pos + this.delta;
  }
  /** A named node's new end: the ones around the edit grow, the ones ending where it starts stay. */
  end(name: string, from: number, to: number): number {
    return to > this.edit.from || grows(name, from, to, this.region, this.block) ? to + this.delta : to;
  }
  /** True when the node at `from`-`to` must be rebuilt: it reaches the edit. */
  touches(from: number, to: number): boolean {
    return from < this.edit.toOld && to >= this.edit.from;
  }
}

function shiftBuffer(buffer: TreeBuffer, start: number, shift: Shift): TreeBuffer | null {
  const data = Uint16Array.from(buffer.buffer);
  let length = buffer.length;
  for (let i = 0; i < data.length; i += 4) {
    const from = start + data[i + 1]!;
    const to = shift.end(buffer.set.types[data[i]!]!.name, from, start + data[i + 2]!) - start;
    if (to > 0xffff) return null;
    data[i + 1] = shift.start(from) - start;
    data[i + 2] = to;
    length = Math.max(length, to);
  }
  if (start + buffer.length > shift.edit.from) length = buffer.length + shift.delta;
  return length > 0xffff ? null : new TreeBuffer(data, length, buffer.set);
}

/** A node being rebuilt: its children so far, shifted where they reach the edit. */
interface Rebuild {
  tree: Tree;
  start: number;
  next: number;
  children: (Tree | TreeBuffer)[];
  positions: number[];
  childrenEnd: number;
}

function rebuild(tree: Tree, start: number): Rebuild {
  // The parser gives a paragraph all its inline nodes as direct children; grouped, later edits rebuild only the group on their path.
  return { tree: tree.type.isAnonymous ? tree : tree.balance(), start, next: 0, children: [], positions: [], childrenEnd: 0 };
}

function place(node: Rebuild, child: Tree | TreeBuffer, from: number, shift: Shift): void {
  node.children.push(child);
  node.positions.push(shift.start(from) - node.start);
  node.childrenEnd = Math.max(node.childrenEnd, node.positions.at(-1)! + child.length);
}

function rebuilt({ tree, start, children, positions, childrenEnd }: Rebuild, shift: Shift): Tree {
  // A balancing node ends with its last child; a named one by its own rule.
  const length = tree.type.isAnonymous
    ? (start + tree.length > shift.edit.from ? tree.length + shift.delta : Math.max(tree.length, childrenEnd))
    : shift.end(tree.type.name, start, start + tree.length) - start;
  return new Tree(tree.type, children, positions, length, tree.propValues);
}

/** `tree`, starting at `start`, with every node that reaches the edit rebuilt; a stack in place of recursion, since a line may nest thousands deep. */
function shiftTree(tree: Tree, start: number, shift: Shift): Tree | null {
  const path = [rebuild(tree, start)];
  for (;;) {
    const node = path.at(-1)!;
    if (node.next === node.tree.children.length) {
      path.pop();
      const done = rebuilt(node, shift);
      const parent = path.at(-1);
      if (!parent) return done;
      place(parent, done, node.start, shift);
      continue;
    }
    const index = node.next++;
    const child = node.tree.children[index]!;
    const from = node.start + node.tree.positions[index]!;
    if (!shift.touches(from, from + child.length)) place(node, child, from, shift);
    else if (child instanceof Tree) path.push(rebuild(child, from));
    else {
      const shifted = shiftBuffer(child, from, shift);
      if (!shifted) return null;
      place(node, shifted, from, shift);
    }
  }
}

/**
 * The tree of the new text, when `edit` stays inside plain lines of a long block of `tree` (the
 * complete tree of the old text `old`); null when the edit may change any node.
 */
export function lineLocalEditTree(tree: Tree, old: Input, input: Input, edit: Edit): Tree | null {
  const block = editedBlock(tree, edit);
  if (!block) return null;
  const top = topLevel(block);
  if (top.to - top.from < minimumBlock) return null;
  const nested = top !== block;
  if (nested && block.name === "FencedCode") return null;
  const delta = edit.toNew - edit.toOld;
  const from = lineStart(input, edit.from, block.from);
  const toNew = lineEnd(input, edit.toNew, block.to + delta);
  if (from < 0 || toNew < 0) return null;
  const toOld = toNew - delta;
  const before = old.read(from, toOld);
  const after = input.read(from, toNew);
  if (nested && (before.includes("\n") || after.includes("\n") || leadingSpace(before) !== leadingSpace(after))) return null;
  const paragraph = block.name === "Paragraph";
  const plain = paragraph ? plainParagraphLine : plainFenceLine;
  if (!before.split("\n").every(plain) || !after.split("\n").every(plain)) return null;
  // Inline syntax hangs on the characters next to its marks: the edited word must hold none.
  const region = { from: wordStart(input, edit.from, from), to: wordEnd(old, edit.toOld, toOld) };
  const regionEnd = wordEnd(input, edit.toNew, toNew);
  if (paragraph && (inlineSyntax.test(old.read(region.from, region.to)) || inlineSyntax.test(input.read(region.from, regionEnd)))) return null;
  if (!onlyContainersOver(tree, region.from, region.to, block)) return null;
  return shiftTree(tree, 0, new Shift(edit, region, block));
}
