import { expect, test } from "vitest";
import { history, redo, undo } from "@codemirror/commands";
import { EditorState, Text, type Transaction } from "@codemirror/state";
import { sameText } from "../../../../src/writer/document/same-text";

/** A small deterministic random source. */
function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

const paragraph = (n: number) => `Paragraph ${n} with some words.\nA second line ${n % 7}.\n\n`;

test("after random edits, undos and redos, a document is the same as its baseline exactly when the texts are", () => {
  const text = Array.from({ length: 1500 }, (_, n) => paragraph(n)).join("");
  const next = random(3);
  let state = EditorState.create({ doc: text, extensions: history() });
  const baselines = [state.doc, Text.of(text.split("\n"))];
  const run = (command: typeof undo) => command({ state, dispatch: (tr: Transaction) => { state = tr.state; } });
  let same = 0;
  for (let step = 0; step < 600; step++) {
    const roll = next();
    if (roll < 0.35) run(undo);
    else if (roll < 0.45) run(redo);
    else {
      // Edits in a few places far apart, some putting back what was there.
      const at = [10, text.length >> 1, text.length - 50][Math.floor(next() * 3)]! + Math.floor(next() * 20);
      const from = Math.min(at, state.doc.length - 1);
      const original = state.doc.sliceString(from, from + 1);
      const insert = next() < 0.5 ? original : "xy\n"[Math.floor(next() * 3)]!;
      state = state.update({ changes: { from, to: from + 1, insert } }).state;
    }
    if (step % 50 === 49) baselines.push(state.doc);
    for (const baseline of baselines) {
      const expected = state.doc.toString() === baseline.toString();
      if (expected) same++;
      expect(sameText(state.doc, baseline), `step ${step}`).toBe(expected);
      expect(sameText(baseline, state.doc)).toBe(expected);
    }
  }
  expect(same).toBeGreaterThan(50);
});

test.each([
  ["empty documents", "", "", true],
  ["an empty and a blank line", "", "\n", false],
  ["one differing character at the end", "a\nb\nc", "a\nb\nd", false],
  ["line breaks in other places", "ab\nc", "a\nbc", false],
])("%s", (_name, a, b, same) => {
  expect(sameText(Text.of(a.split("\n")), Text.of(b.split("\n")))).toBe(same);
});
