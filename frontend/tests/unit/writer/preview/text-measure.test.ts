import { expect, test } from "vitest";
import { EMBEDDED_MARK, utf8Length } from "../../../../src/shared/conversion-budget";
import { TextMeasurer } from "../../../../src/writer/preview/text-measure";

function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

test("followed through random edits, the measure is that of the whole text", () => {
  // Surrogate halves alone, pairs, accents and pieces of the figure mark, so edits make and break them.
  const pieces = ["a", "é", "数", "\ud83d", "\ude00", "😀", "data:", "image/", EMBEDDED_MARK, "\n"];
  const next = random(5);
  const measurer = new TextMeasurer();
  let text = "start 😀 text";
  measurer.measure(text);
  for (let round = 0; round < 3000; round++) {
    const from = Math.floor(next() * (text.length + 1));
    const to = Math.min(text.length, from + (next() < 0.5 ? Math.floor(next() * 12) : 0));
    const insert = Array.from({ length: Math.floor(next() * 3) }, () => pieces[Math.floor(next() * pieces.length)]).join("");
    text = text.slice(0, from) + insert + text.slice(to);
    expect(measurer.measure(text, { from, to, insert }), `round ${round}`).toEqual({
      bytes: utf8Length(text),
      embedded: text.includes(EMBEDDED_MARK),
    });
  }
});
