// How much of a known text a reading found, case and punctuation aside.

const wordsOf = (text: string) => text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [];

/** The share of `reference`'s words (counted with repeats) that `text` holds; 1 for an empty reference. */
export function wordRecall(text: string, reference: string): number {
  const counts = new Map<string, number>();
  for (const word of wordsOf(text)) counts.set(word, (counts.get(word) ?? 0) + 1);
  const expected = wordsOf(reference);
  let hits = 0;
  for (const word of expected) {
    const left = counts.get(word) ?? 0;
    if (left > 0) {
      hits++;
      counts.set(word, left - 1);
    }
  }
  return expected.length === 0 ? 1 : hits / expected.length;
}
