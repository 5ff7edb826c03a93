import { expect, test } from "vitest";
import { ensureSyntaxTree, foldable, syntaxTree } from "@codemirror/language";
import { EditorState, type ChangeSpec } from "@codemirror/state";
import { markdownLanguageSupport } from "../../../../src/writer/editor/markdown-language";
import { treeDifference } from "../../../../src/writer/editor/tree-difference";

/** `state` with its syntax tree parsed to the end (the state's own tree follows the parse in the next transaction). */
function parsed(state: EditorState): EditorState {
  if (!ensureSyntaxTree(state, state.doc.length, 60_000)) throw new Error("The parse did not finish.");
  const settled = state.update({}).state;
  expect(syntaxTree(settled).length).toBe(settled.doc.length);
  return settled;
}

/** A small deterministic random source. */
function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

const section = (n: number) => [
  `## Section ${n}`, "", `### Lead ${n}`, "", `#### Next ${n}`, "", `Paragraph ${n} with *emphasis* and \`code\`.`, "Second line.", "",
  "### Empty", `### Sub ${n}`, "", `- item ${n}`, "  more", `- [x] task`, "", `> # quoted heading`, "> line", "",
  "```", `code ${n}`, "```", "", `Setext ${n}`, "---", "", "",
].join("\n");
const longParagraph = Array.from({ length: 400 }, (_, n) => `a long paragraph's line ${n} with *marks*`).join("\n");
const snippets = ["x", "\n", "\n\n", "# ", "## ", "```\n", "> ", "- ", "---\n", "    ", "*", "`"];

test("outside the difference, every line answers whether it folds as it did before the edit", () => {
  const text = Array.from({ length: 400 }, (_, n) => section(n)).join("") + longParagraph + "\n\n" + section(99);
  let state = parsed(EditorState.create({ doc: text, extensions: markdownLanguageSupport() }));
  const next = random(7);
  let checkedLines = 0;
  for (let step = 0; step < 80; step++) {
    const length = state.doc.length;
    // Most edits below the first 64 KiB, where the parse splices instead of starting over; half of them at a line start.
    const somewhere = Math.floor(length * (0.8 + 0.2 * next()));
    const at = next() < 0.5 ? state.doc.lineAt(somewhere).from : somewhere;
    const change: ChangeSpec = next() < 0.3
      ? { from: at, to: Math.min(length, at + 1 + Math.floor(next() ** 3 * 40)) }
      : { from: at, insert: snippets[Math.floor(next() * snippets.length)]! };
    const transaction = state.update({ changes: change });
    const after = parsed(transaction.state);
    const difference = treeDifference(syntaxTree(state), syntaxTree(after), transaction.changes);
    const stale: [number, number][] = [];
    transaction.changes.iterChangedRanges((_a, _b, from, to) => stale.push([from, to]));
    if (difference) stale.push([difference.from, difference.to], ...difference.starts.map((s): [number, number] => [s, s]));
    const touched = (from: number, to: number) => stale.some(([a, b]) => to >= a && from <= b);
    // Far from the edit the trees share everything: the lines around it are the ones to look at.
    const around = state.doc.lineAt(at).number;
    for (let number = Math.max(1, around - 300); number <= Math.min(state.doc.lines, around + 300); number++) {
      const line = state.doc.line(number);
      const from = transaction.changes.mapPos(line.from, 1);
      const to = transaction.changes.mapPos(line.to, -1);
      if (to - from !== line.to - line.from || touched(from, to)) continue;
      checkedLines++;
      expect(!!foldable(after, from, to), `step ${step}, line ${number}: ${line.text}`).toBe(!!foldable(state, line.from, line.to));
    }
    state = after;
  }
  expect(checkedLines).toBeGreaterThan(30_000);
}, 120_000);

test("a tree compared with itself has no difference", () => {
  const state = parsed(EditorState.create({ doc: "## A\n### B\n\ntext\n", extensions: markdownLanguageSupport() }));
  expect(treeDifference(syntaxTree(state), syntaxTree(state), state.changes())).toBeNull();
});

test.each([
  ["a 20,000-deep quote", `${">".repeat(20_000)} deep`],
  ["a 20,000-deep list", `${"- ".repeat(20_000)}deep`],
])("a tree parsed afresh, which shares no subtree, is not walked through: %s", (_name, text) => {
  const state = parsed(EditorState.create({ doc: text, extensions: markdownLanguageSupport() }));
  const fresh = parsed(EditorState.create({ doc: text, extensions: markdownLanguageSupport() }));
  expect(syntaxTree(fresh) === syntaxTree(state)).toBe(false);
  // The whole text, whose lines in view the gutter asks again, instead of a walk through every node of both trees.
  expect(treeDifference(syntaxTree(state), syntaxTree(fresh), fresh.changes())).toEqual({ from: 0, to: text.length, starts: [] });
});

test("a heading kept from the old tree is asked again when the block after it changes level", () => {
  const prefix = Array.from({ length: 1500 }, (_, n) => `Paragraph ${n} with *emphasis* text.\n\n`).join("");
  const state = parsed(EditorState.create({ doc: prefix + "### Lead\n\n#### Next\n\ntext\n", extensions: markdownLanguageSupport() }));
  const lead = state.doc.lineAt(prefix.length);
  const next = state.doc.line(lead.number + 2);
  const transaction = state.update({ changes: { from: next.from, to: next.from + 1 } });
  const after = parsed(transaction.state);
  const difference = treeDifference(syntaxTree(state), syntaxTree(after), transaction.changes)!;
  expect([!!foldable(state, lead.from, lead.to), !!foldable(after, lead.from, lead.to)]).toEqual([true, false]);
  // The parse kept the heading itself: only its note brings it back.
  expect(difference.from).toBeGreaterThan(lead.to);
  expect(difference.starts).toContain(lead.from);
});
