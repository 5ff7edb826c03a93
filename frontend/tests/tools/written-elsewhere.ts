// Markdown in shapes that other tools write and that nobody types by hand: display formulas
// closed at the end of their TeX, tables one blank line apart, quotes and lists nested far
// deeper than the parser holds. Every word is distinct, so a lost block shows as missing words.

/** A quote `depth` levels deep holding two lines and, after a blank line, a second paragraph. */
export function deepQuote(depth: number, tag: string): string {
  const marks = ">".repeat(depth);
  return `${marks} ${tag}first ${tag}line\n${marks} ${tag}lazy\n${marks}\n${marks} ${tag}second`;
}

/** A bullet list nested `depth` levels deep, one item per level, each indented under the one before. */
export function deepList(depth: number, tag: string): string {
  return Array.from({ length: depth }, (_, level) => `${"  ".repeat(level)}- ${tag}${level + 1}`).join("\n");
}

export const DISPLAY_FORMULAS = "$$\\begin{eqnarray}\ny &=& x\n\\end{eqnarray}$$\n\n$$x^2 + y^2\n= z^2$$";
export const TWO_TABLES = "| ta | tb |\n|---|---|\n| t1 | t2 |\n\n| tc | td |\n|---|---|\n| t3 | t4 |";

/** One document of every shape, ending in a paragraph that a lost tail would take with it. */
export const WRITTEN_ELSEWHERE = [
  "# Written elsewhere",
  TWO_TABLES,
  DISPLAY_FORMULAS,
  deepQuote(150, "quote"),
  deepList(70, "item"),
  "closing paragraph",
].join("\n\n");

/** The words of a text: runs of letters and digits. */
export function wordsOf(text: string): string[] {
  return text.match(/[\p{L}\p{N}]+/gu) ?? [];
}

/** The words of `expected` (a Markdown text) that `read` lacks, markup letters aside. */
export function missingWords(expected: string, read: string): string[] {
  const have = new Set(wordsOf(read));
  return [...new Set(wordsOf(expected.replace(/\\[a-z]+|\{[a-z]+\}/g, " ")))].filter((word) => !have.has(word));
}
