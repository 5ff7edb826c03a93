import { expect, test } from "vitest";
import { Text } from "@codemirror/state";
import { applyTextChange, textChange } from "../../../../src/writer/preview/text-change";

function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

function commonStart(a: string, b: string): number {
  let at = 0;
  while (at < a.length && at < b.length && a[at] === b[at]) at++;
  return at;
}

function commonEnd(a: string, b: string, limit: number): number {
  let at = 0;
  while (at < limit && a[a.length - 1 - at] === b[b.length - 1 - at]) at++;
  return at;
}

const lines = Array.from({ length: 4000 }, (_, n) => (n % 7 === 0 ? "" : `line ${n} ${"ab".repeat(n % 13)}`));
const inserts = ["x", "\n", "\n\n", "line 5", "", "a\nb\nc", "ab".repeat(600)];

test("random edits of a large document give the smallest change that turns one version into the next", () => {
  const next = random(11);
  let doc = Text.of(lines);
  for (let round = 0; round < 300; round++) {
    let edited = doc;
    // Sometimes several edits between two requests, far apart.
    for (let n = next() < 0.2 ? 3 : 1; n > 0; n--) {
      const from = Math.floor(next() * edited.length);
      const to = Math.min(edited.length, from + (next() < 0.4 ? Math.floor(next() * 3000) : 0));
      edited = edited.replace(from, to, Text.of(inserts[Math.floor(next() * inserts.length)]!.split("\n")));
    }
    const [a, b] = [doc.toString(), edited.toString()];
    const change = textChange(doc, edited);
    expect(applyTextChange(a, change), `round ${round}`).toBe(b);
    const start = commonStart(a, b);
    const end = commonEnd(a, b, Math.min(a.length, b.length) - start);
    expect([change.from, change.to], `round ${round}`).toEqual([start, a.length - end]);
    doc = edited;
  }
}, 120_000);

test.each([
  ["the same document", Text.of(lines), (doc: Text) => doc],
  ["an equal document built apart", Text.of(lines), (doc: Text) => Text.of(doc.toString().split("\n"))],
  ["everything replaced", Text.of(lines), () => Text.of(["other"])],
  ["from empty", Text.empty, () => Text.of(lines)],
  ["a line added at the very end", Text.of(lines), (doc: Text) => doc.replace(doc.length, doc.length, Text.of(["", "end"]))],
])("%s", (_name, doc, edit) => {
  const edited = edit(doc);
  expect(applyTextChange(doc.toString(), textChange(doc, edited))).toBe(edited.toString());
});

test.each([
  [{ from: 2, to: 1, insert: "" }],
  [{ from: 0, to: 6, insert: "" }],
  [{ from: -1, to: 0, insert: "" }],
  [{ from: 0.5, to: 1, insert: "" }],
  [{ from: 0, to: 0, insert: 7 as unknown as string }],
])("a change that does not fit the text is refused: %o", (change) => {
  expect(applyTextChange("hello", change)).toBeNull();
});
