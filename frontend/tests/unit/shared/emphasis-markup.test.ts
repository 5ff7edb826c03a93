import { expect, test } from "vitest";
import { markedMarkdownSteps, type MarkedPiece } from "../../../src/shared/emphasis-markup";
import { runToEnd } from "../../../src/shared/run-to-end";
import { escapeInlineText, escapeLineStarts } from "../../../src/import/escape-markdown-text";
import { previewMarks, previewText } from "../../tools/preview-text";

const markedMarkdown = (pieces: readonly MarkedPiece[]) => runToEnd(markedMarkdownSteps(pieces));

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

// Draws from the generator's high bits: the low bits of a power-of-two modulus repeat with a short period.
function random(seed: number): (n: number) => number {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1_664_525) + 1_013_904_223) >>> 0;
    return Math.floor((state / 2 ** 32) * n);
  };
}

const WORDS = ["in", "ter", "nal", "a", " ", "x y", ":", "(", ")", ".", ",", "—", "100", "*", "_", "\u{1F600}", " b ", '"q"'];
const MARKS = [plain, b, i, bi];

interface Mix {
  pieces: MarkedPiece[];
  /** The text and the marks of each of its UTF-16 units. */
  text: string;
  bold: boolean[];
  italic: boolean[];
}

function mix(next: (n: number) => number, words: readonly string[]): Mix {
  const out: Mix = { pieces: [], text: "", bold: [], italic: [] };
  for (let k = 1 + next(6); k > 0; k--) {
    const word = words[next(words.length)]!;
    const piece = MARKS[next(MARKS.length)]!(escapeInlineText(word));
    out.pieces.push(piece);
    out.text += word;
    for (let c = 0; c < word.length; c++) {
      out.bold.push(piece.bold);
      out.italic.push(piece.italic);
    }
  }
  return out;
}

/** Characters shown with a mark they never had, or none if the preview shows the text as it was. */
function wrongMarks(written: Mix, markdown: string): { shown: string; wrong: number; lost: number } {
  const shown = previewMarks(escapeLineStarts(markdown));
  const lead = written.text.length - written.text.trimStart().length;
  let wrong = 0;
  let lost = 0;
  for (let c = 0; c < shown.text.length; c++) {
    if (/\s/.test(shown.text[c]!)) continue;
    const [boldWas, italicWas] = [written.bold[c + lead]!, written.italic[c + lead]!];
    if ((shown.bold[c] && !boldWas) || (shown.italic[c] && !italicWas)) wrong++;
    lost += Number(boldWas && !shown.bold[c]) + Number(italicWas && !shown.italic[c]);
  }
  return { shown: shown.text, wrong, lost };
}

test("every mix of marks, split inside words and beside punctuation, shows its text with no mark it lacked", () => {
  const next = random(20_261_217);
  let lost = 0;
  let marked = 0;
  for (let round = 0; round < 5_000; round++) {
    const written = mix(next, WORDS);
    const markdown = markedMarkdown(written.pieces);
    const read = wrongMarks(written, markdown);
    expect({ text: read.shown, wrong: read.wrong }, markdown).toEqual({ text: written.text.trim(), wrong: 0 });
    lost += read.lost;
    marked += written.bold.filter(Boolean).length + written.italic.filter(Boolean).length;
  }
  // Marks are left out only where CommonMark cannot show them (a change of marks inside a word
  // that the rule of 3 forbids, punctuation that cannot close before a word).
  expect(lost / marked).toBeLessThan(0.15);
});

test("words whose marks change only at spaces read back with exactly their marks", () => {
  const next = random(7);
  for (let round = 0; round < 2_000; round++) {
    const written = mix(next, [" in", " ter", " nal ", " a,", " (b)", " c:"]);
    const markdown = markedMarkdown(written.pieces);
    expect(wrongMarks(written, markdown), markdown).toEqual({ shown: written.text.trim(), wrong: 0, lost: 0 });
  }
});
