// The grammar's list openings and rules (---), and its lines going on in open list items, linear in
// how many lists one line opens or goes on in.
//
// For each list a line opens ("- - - - a", "1. 1. 1. a"), the library's rules read the rest of the
// line to see whether it is a rule instead, and count the new item's column from the line's
// start; for each open item a later line goes on in, they count that item's column from the
// line's start again: a line opening or going on in n lists was read n times. Here the rule check
// keeps where the line first holds something other than its mark and blanks, and columns are
// counted on from the last one found in the line. The trees are the library's.
import type { BlockContext, Line, MarkdownConfig, MarkdownParser } from "@lezer/markdown";
import { isSpace } from "./link-syntax";

/** What the library's list rules use of the block context beyond its public face. */
interface ContextInternals {
  block: { type: number; blank: boolean };
  startContext(type: number, start: number, value?: number): void;
  addNode(type: number, from: number, to?: number): void;
}

const DASH = 45;
const PLUS = 43;
const STAR = 42;
const UNDERSCORE = 95;
const TAB = 9;
const DOT = 46;
const CLOSE_PAREN = 41;

const typeIds = new WeakMap<BlockContext["parser"], Record<string, number>>();

/** The ids of the node types the list rules make, in `cx`'s grammar. */
function idsOf(cx: BlockContext): Record<"BulletList" | "OrderedList" | "ListItem" | "ListMark" | "HorizontalRule", number> {
  let ids = typeIds.get(cx.parser);
  if (!ids) typeIds.set(cx.parser, (ids = Object.fromEntries(cx.parser.nodeSet.types.map((type) => [type.name, type.id]))));
  return ids as never;
}

/** Per parse: the line last checked for a rule, and where it first holds a character other than its mark and blanks. */
const lastRuleCheck = new WeakMap<BlockContext, { lineStart: number; mark: number; from: number; other: number }>();

/** The first position from `from` on in the line holding neither `mark` nor a blank (the line's length when none does). */
function firstOther(cx: BlockContext, line: Line, mark: number, from: number): number {
  const known = lastRuleCheck.get(cx);
  if (known && known.lineStart === cx.lineStart && known.mark === mark && from >= known.from && from <= known.other) return known.other;
  let pos = from;
  for (; pos < line.text.length; pos++) {
    const ch = line.text.charCodeAt(pos);
    if (ch !== mark && !isSpace(ch)) break;
  }
  lastRuleCheck.set(cx, { lineStart: cx.lineStart, mark, from, other: pos });
  return pos;
}

/** The library's rule check where no paragraph is open: a line of three or more of one of -*_, blanks between. */
function isRule(cx: BlockContext, line: Line): boolean {
  const mark = line.next;
  if (mark !== STAR && mark !== DASH && mark !== UNDERSCORE) return false;
  if (firstOther(cx, line, mark, line.pos + 1) < line.text.length) return false;
  let count = 1;
  for (let pos = line.pos + 1; pos < line.text.length && count < 3; pos++) if (line.text.charCodeAt(pos) === mark) count++;
  return count >= 3;
}

/** The column of a list item's text: one past the marker when blanks run on five columns or more, or the line ends. */
function listIndent(line: Line, pos: number): number {
  const indentAfter = line.countIndent(pos, line.pos, line.indent);
  const skipped = line.skipSpace(pos);
  const indented = line.countIndent(skipped, pos, indentAfter);
  return indented >= indentAfter + 5 || skipped === line.text.length ? indentAfter + 1 : indented;
}

/** Per line: the last column asked for, the first position at or past it, and that position's column. */
const lastColumn = new WeakMap<Line, { text: string; column: number; pos: number; at: number }>();

/** The library's `moveBaseColumn`, counting on from the last column found in the line, or from its reading position when that is further on and still short of `column`. */
function moveBaseToColumn(line: Line, column: number): void {
  let known = lastColumn.get(line);
  if (!known || known.text !== line.text || known.column > column) known = { text: line.text, column: 0, pos: 0, at: 0 };
  let { pos, at } = known;
  if (line.pos > pos && line.indent < column) {
    pos = line.pos;
    at = line.indent;
  }
  for (; pos < line.text.length && at < column; pos++) at += line.text.charCodeAt(pos) === TAB ? 4 - (at % 4) : 1;
  lastColumn.set(line, { text: line.text, column, pos, at });
  line.baseIndent = column;
  line.basePos = pos;
}

function bulletSize(line: Line): number {
  const next = line.next;
  return (next === DASH || next === PLUS || next === STAR) && (line.pos === line.text.length - 1 || isSpace(line.text.charCodeAt(line.pos + 1))) ? 1 : -1;
}

function orderedSize(line: Line): number {
  let pos = line.pos;
  let next = line.next;
  while (next >= 48 && next <= 57) {
    pos++;
    if (pos === line.text.length) return -1;
    next = line.text.charCodeAt(pos);
  }
  if (pos === line.pos || pos > line.pos + 9 || (next !== DOT && next !== CLOSE_PAREN) || (pos < line.text.length - 1 && !isSpace(line.text.charCodeAt(pos + 1)))) return -1;
  return pos + 1 - line.pos;
}

/** Opens an item of `list` (and the list when it is not open) for a marker of `size` characters; `value` is the list's mark. */
function openItem(cx: BlockContext, line: Line, list: "BulletList" | "OrderedList", size: number, value: number): null {
  const ids = idsOf(cx);
  const internals = cx as unknown as ContextInternals;
  if (internals.block.type !== ids[list]) internals.startContext(ids[list], line.basePos, value);
  const newBase = listIndent(line, line.pos + size);
  internals.startContext(ids.ListItem, line.basePos, newBase - line.baseIndent);
  internals.addNode(ids.ListMark, cx.lineStart + line.pos, cx.lineStart + line.pos + size);
  moveBaseToColumn(line, newBase);
  internals.block.blank = line.basePos === line.text.length;
  return null;
}

/** Puts the linear rules in place of the library's, under the same names and at the same places. */
export const linearListNesting: MarkdownConfig = {
  parseBlock: [
    {
      name: "HorizontalRule",
      parse(cx, line) {
        if (!isRule(cx, line)) return false;
        const from = cx.lineStart + line.pos;
        cx.nextLine();
        (cx as unknown as ContextInternals).addNode(idsOf(cx).HorizontalRule, from);
        return true;
      },
    },
    {
      name: "BulletList",
      parse(cx, line) {
        const size = bulletSize(line);
        return size < 0 ? false : openItem(cx, line, "BulletList", size, line.next);
      },
    },
    {
      name: "OrderedList",
      parse(cx, line) {
        const size = orderedSize(line);
        return size < 0 ? false : openItem(cx, line, "OrderedList", size, line.text.charCodeAt(line.pos + size - 1));
      },
    },
  ],
};

/** `parser`, whose lines going on in an open list item count the item's column on from the last column found in the line. */
export function withLinearListItems(parser: MarkdownParser): MarkdownParser {
  type Skip = (block: { value: number; blank: boolean }, cx: BlockContext, line: Line) => boolean;
  const internals = parser as unknown as { skipContextMarkup: Record<number, Skip> };
  // The library's skipping of an item's markup, but for the column's counting.
  const listItem: Skip = (block, _cx, line) => {
    if (line.next < 0) {
      if (block.blank) return false;
    } else {
      if (line.indent < line.baseIndent + block.value) return false;
      block.blank = false;
    }
    moveBaseToColumn(line, line.baseIndent + block.value);
    return true;
  };
  // A copy: the library's parsers share theirs.
  internals.skipContextMarkup = { ...internals.skipContextMarkup, [parser.nodeSet.types.find((type) => type.name === "ListItem")!.id]: listItem };
  return parser;
}
