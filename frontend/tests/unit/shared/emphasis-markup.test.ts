import { expect, test } from "vitest";
import { markedMarkdown, type MarkedPiece } from "../../../src/shared/emphasis-markup";
import { previewText } from "../../tools/preview-text";

const b = (markdown: string): MarkedPiece => ({ markdown, bold: true, italic: false });
const i = (markdown: string): MarkedPiece => ({ markdown, bold: false, italic: true });
const bi = (markdown: string): MarkedPiece => ({ markdown, bold: true, italic: true });
const plain = (markdown: string): MarkedPiece => ({ markdown, bold: false, italic: false });
const code = (markdown: string, bold = false): MarkedPiece => ({ markdown, bold, italic: false, atomic: true });

// Each case: the pieces, the text the preview must show, and its bold and italic spans.
const cases: [string, MarkedPiece[], string, string[], string[]][] = [
  ["one word split into two bold runs", [b("Bo"), b("ld")], "Bold", ["Bold"], []],
  ["one word split into two italic runs", [i("ita"), i("lic")], "italic", [], ["italic"]],
  ["spaces at the edges stand outside", [plain("a"), b(" bold "), plain("b")], "a bold b", ["bold"], []],
  ["a word right after punctuation that closes", [b("Total:"), plain("100")], "Total:100", ["Total"], []],
  ["a word right before punctuation that opens", [plain("see"), i("(this)")], "see(this)", [], ["this)"]],
  ["punctuation that needs no move keeps its mark", [b("Note:"), plain(" text")], "Note: text", ["Note:"], []],
  ["italic inside bold", [b("a "), bi("b"), b(" c")], "a b c", ["a b c"], ["b"]],
  ["italic across the end of bold", [bi("ab"), i("cd")], "abcd", ["ab"], ["abcd"]],
  ["a blank between two bold runs joins them", [b("one"), plain(" "), b("two")], "one two", ["one two"], []],
  ["bold right before italic", [b("a"), i("b")], "ab", ["a"], ["b"]],
  ["a run of only spaces has no mark", [plain("x"), b("  "), plain("y")], "x  y", [], []],
  ["escaped characters move whole", [b("a\\*"), plain("b")], "a*b", ["a"], []],
  ["bold code after a word", [plain("run"), code("`x`", true), plain(" now")], "runx now", [], []],
  ["bold code after a space", [plain("run "), code("`x`", true)], "run x", ["x"], []],
  ["only punctuation between words", [plain("a"), b("--"), plain("b")], "a--b", [], []],
  ["a symbol outside the basic plane reads as punctuation", [plain("a"), b("x\u{1F600}"), plain("y")], "ax\u{1F600}y", ["x"], []],
  ["long blank runs at the edges", [plain("a"), b(`${" ".repeat(50_000)}x${" ".repeat(50_000)}`), plain("b")], `a${" ".repeat(50_000)}x${" ".repeat(50_000)}b`, ["x"], []],
];

test.each(cases)("%s", (_, pieces, text, strong, emphasis) => {
  const markdown = markedMarkdown(pieces);
  const shown = previewText(markdown);
  expect({ text: shown.text.trimEnd(), strong: shown.strong, emphasis: shown.emphasis }, markdown).toEqual({ text, strong, emphasis });
});

test("every mix of marks on short words and punctuation shows its text and no asterisk", () => {
  const words = ["a", " ", "b:", "(c", ".", "d e"];
  const marks = [plain, b, i, bi];
  let seed = 7;
  const next = (n: number) => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648), seed % n);
  for (let round = 0; round < 2_000; round++) {
    const pieces = Array.from({ length: 1 + next(5) }, () => marks[next(4)]!(words[next(words.length)]!));
    const expected = pieces.map((piece) => piece.markdown).join("");
    const markdown = markedMarkdown(pieces);
    expect(previewText(markdown).text.replace(/\n$/, ""), JSON.stringify(pieces)).toBe(expected.trim() === expected ? expected : previewText(expected).text.replace(/\n$/, ""));
  }
});
