// Whether a stretch of a paragraph leaves an inline mark open that text elsewhere in the paragraph
// could close: a code span's backticks, an emphasis run that can open, a link's bracket, a tag or
// autolink's angle bracket. Marks the paragraph's nodes hold are paired already; a stretch with no
// other opening mark gives nothing after it anything to pair with.
import type { Input, Tree } from "@lezer/common";
import { whenIdle, type Deadline } from "../when-idle";
import { paragraphAround, type TreePiece } from "./paragraph-pieces";

/** Nodes whose text is inline Markdown again: marks inside them may still pair with others. */
const inlineContainers = new Set(["Emphasis", "StrongEmphasis", "Link", "Image"]);
/** How long after an edit the editor is taken to be idle. */
const idleDelay = 300;
/** How much of a paragraph one idle slice reads for marks: a millisecond or two. */
const sliceLength = 16 * 1024;

/**
 * Offset in `text` of the first mark in its first `length` characters that may open an inline node;
 * -1 when there is none. `text` runs one character past them to see what follows, unless the
 * document ends (`atEnd`); `before` is the character before it.
 */
function openMarkIn(text: string, length: number, before: string, atEnd: boolean): number {
  const marks = /[`[<*_]/g;
  for (let match = marks.exec(text); match && match.index < length; match = marks.exec(text)) {
    const at = match.index;
    const mark = match[0];
    if (mark === "`" || mark === "[") return at;
    if (mark === "<") {
      if (/[A-Za-z/!?]/.test(text[at + 1] ?? "")) return at;
      continue;
    }
    // An emphasis run cannot open with white space after it, nor an underscore right after a letter or digit.
    let end = at + 1;
    while (text[end] === mark) end++;
    marks.lastIndex = end;
    if (end === text.length && !atEnd) return at;
    const after = text[end] ?? "";
    if (after === "" || /\s/.test(after)) continue;
    if (mark === "_" && /[\p{L}\p{N}]/u.test(at > 0 ? text[at - 1]! : before)) continue;
    return at;
  }
  return -1;
}

/**
 * Position of the first opening mark left unmatched in `from`-`to` of the paragraph `tree` at
 * `start` (positions absolute), or -1; marks inside its inline nodes are matched.
 */
export function firstOpenMark(input: Input, tree: Tree, start: number, from: number, to: number): number {
  // Read once: the gaps between nodes are many and short.
  const textEnd = Math.min(input.length, to + 1);
  const text = input.read(from, textEnd);
  const atEnd = to >= input.length;
  let at = from;
  let found = -1;
  const gap = (end: number) => {
    if (end <= at || found >= 0) return;
    const offset = openMarkIn(text.slice(at - from, end + 1 - from), end - at, at > from ? text[at - from - 1]! : input.read(Math.max(0, at - 1), at), atEnd && end >= to);
    if (offset >= 0) found = at + offset;
  };
  tree.iterate({
    from: from - start,
    to: to - start,
    enter(node) {
      if (found >= 0) return false;
      if (node.type === tree.type || inlineContainers.has(node.name)) return undefined;
      gap(Math.min(to, start + node.from));
      at = Math.max(at, start + node.to);
      return false;
    },
  });
  gap(to);
  return found;
}

/**
 * For each paragraph tree: up to where from its start it is known to leave no opening mark unmatched,
 * and where its first such mark is, when known (positions relative to the paragraph).
 */
interface Known {
  clearTo: number;
  openAt: number | null;
}
const known = new WeakMap<Tree, Known>();

/** True when the paragraph at `piece` leaves no opening mark unmatched before `to` (absolute); learns as it reads. */
export function noOpenMarkBefore(input: Input, piece: TreePiece, to: number): boolean {
  const end = to - piece.from;
  const learnt = known.get(piece.node) ?? { clearTo: 0, openAt: null };
  if (learnt.openAt !== null) return learnt.openAt >= end;
  if (learnt.clearTo >= end) return true;
  const open = firstOpenMark(input, piece.node, piece.from, piece.from + learnt.clearTo, to);
  known.set(piece.node, open < 0 ? { clearTo: end, openAt: null } : { clearTo: open - piece.from, openAt: open - piece.from });
  return open < 0;
}

/** True when every opening mark of the paragraph at `piece` belongs to one of its inline nodes. */
export function noOpenMark(input: Input, piece: TreePiece): boolean {
  return noOpenMarkBefore(input, piece, piece.from + piece.node.length);
}

/**
 * Hands what is known of the paragraph `old`'s marks to `next`, the same paragraph after the stretch
 * `from`-`toOld` of it became `from`-`toNew` (relative to the paragraph), with the nodes around the
 * stretch kept; `clear`: the new stretch leaves no opening mark unmatched.
 */
export function carryOpenMarks(old: Tree, next: Tree, stretch: { from: number; toOld: number; toNew: number }, clear: boolean): void {
  const learnt = known.get(old) ?? { clearTo: 0, openAt: null };
  const { from, toOld, toNew } = stretch;
  if (learnt.openAt !== null && learnt.openAt < from) {
    known.set(next, learnt);
    return;
  }
  const clearTo = !clear || learnt.clearTo < from ? Math.min(learnt.clearTo, from)
    : learnt.clearTo >= toOld ? learnt.clearTo + toNew - toOld : toNew;
  const openAt = learnt.openAt !== null && learnt.openAt >= toOld && clear ? learnt.openAt + toNew - toOld : null;
  if (clearTo > 0 || openAt !== null) known.set(next, { clearTo, openAt });
}

/**
 * Hands what is known of the marks of the top-level paragraph around `edit` in `old` to the one in
 * `next`, where its nodes only moved; answers that paragraph of `next`.
 */
export function carryOpenMarksOverEdit(old: Tree, next: Tree, edit: { from: number; toOld: number; toNew: number }): TreePiece | null {
  const before = paragraphAround(old, edit.from);
  const after = paragraphAround(next, edit.from);
  if (!before || !after || before.from !== after.from) return null;
  const at = before.from;
  carryOpenMarks(before.node, after.node, { from: edit.from - at, toOld: edit.toOld - at, toNew: edit.toNew - at }, true);
  return after;
}

/** Hands what is known of the marks of the paragraph `whole` to `part`, which holds its nodes from `offset` (relative) on, unchanged. */
export function carryOpenMarksToPart(whole: Tree, part: Tree, offset: number): void {
  const learnt = known.get(whole);
  if (!learnt) return;
  const end = offset + part.length;
  if (learnt.openAt !== null) {
    if (learnt.openAt >= end) known.set(part, { clearTo: part.length, openAt: null });
    else if (learnt.openAt >= offset) known.set(part, { clearTo: learnt.openAt - offset, openAt: learnt.openAt - offset });
  } else if (learnt.clearTo > offset) {
    known.set(part, { clearTo: Math.min(learnt.clearTo, end) - offset, openAt: null });
  }
}

/** Notes that the paragraph `tree` leaves no opening mark unmatched. */
export function knowNoOpenMark(tree: Tree): void {
  known.set(tree, { clearTo: tree.length, openAt: null });
}

/** The paragraphs to read for marks in idle time: the latest ones asked for. */
let learning: { input: Input; pieces: TreePiece[] } | null = null;
/** Whether slices are on their way. */
let running = false;

function learnt(piece: TreePiece): boolean {
  const what = known.get(piece.node);
  return what !== undefined && (what.openAt !== null || what.clearTo >= piece.node.length);
}

function learnSlices(deadline: Deadline): void {
  while (learning && deadline.timeRemaining() > 0) {
    const { input, pieces } = learning;
    const piece = pieces.find((p) => !learnt(p));
    if (!piece) {
      learning = null;
      break;
    }
    const clearTo = known.get(piece.node)?.clearTo ?? 0;
    noOpenMarkBefore(input, piece, piece.from + Math.min(piece.node.length, clearTo + sliceLength));
  }
  running = learning !== null;
  if (running) whenIdle(learnSlices);
}

/**
 * Works out a slice at a time, while the editor is idle, whether the paragraphs at `pieces` leave
 * marks unmatched, so that a later edit joining or re-reading them needs no pass over them. Asking
 * again replaces the paragraphs asked for before, which edits since have replaced; a tree that
 * later edits keep stands for the same text.
 */
export function learnOpenMarksLater(input: Input, pieces: TreePiece[]): void {
  learning = pieces.every(learnt) ? null : { input, pieces };
  if (!learning || running) return;
  running = true;
  setTimeout(() => whenIdle(learnSlices), idleDelay);
}
