import { describe, expect, test } from "vitest";
import { continueMarkup } from "../../../../src/writer/editor/continue-markup";

/** Applies the answered change to `line` at `caret` ("|" marks the caret) and shows the caret as "|" again. */
function pressEnter(marked: string): string | null {
  const caret = marked.indexOf("|");
  const line = marked.replace("|", "");
  const change = continueMarkup(line, caret);
  if (!change) return null;
  const after = line.slice(0, change.from) + change.insert + line.slice(change.to);
  return after.slice(0, change.caret) + "|" + after.slice(change.caret);
}

describe("continueMarkup", () => {
  test.each([
    ["bullet continues", "- milk|", "- milk\n- |"],
    ["plus and star bullets keep their character", "+ a|", "+ a\n+ |"],
    ["star bullet", "* a|", "* a\n* |"],
    ["indentation and quote prefix are carried", "  > - a|", "  > - a\n  > - |"],
    ["wide gap after the bullet becomes one blank", "-   a|", "-   a\n- |"],
    ["ticked task continues unticked", "- [x] done|", "- [x] done\n- [ ] |"],
    ["capital X task continues unticked", "* [X] done|", "* [X] done\n* [ ] |"],
    ["open task continues", "- [ ] todo|", "- [ ] todo\n- [ ] |"],
    ["number with dot counts on", "1. one|", "1. one\n2. |"],
    ["9) continues as 10)", "9) nine|", "9) nine\n10) |"],
    ["split in the middle moves the rest to a new item", "- ab|cd", "- ab\n- |cd"],
    ["blank item in the middle of the line still breaks", "- |x", "- \n- |x"],
    ["empty indented item ends the list and keeps the indentation", "  - |", "  |"],
    ["empty item in two quote levels drops the marker and one level", "> > - |", "> |"],
    ["empty numbered item ends the list", "3. |", "|"],
    ["empty task item ends the list", "- [ ] |", "|"],
    ["empty quoted item in one level leaves no quote", "> - |", "|"],
    ["empty quote line drops its level", "> |", "|"],
    ["empty second quote level drops to one level", "> > |", "> |"],
    ["quote with text continues both levels", "> > said|", "> > said\n> > |"],
    ["quote split in the middle", "> ab|cd", "> ab\n> |cd"],
  ])("%s", (_name, before, after) => {
    expect(pressEnter(before)).toBe(after);
  });

  test.each([
    ["plain paragraph", "hello|"],
    ["caret inside the marker", "-| a"],
    ["bullet without a blank", "-a|"],
    ["emphasis is not a bullet", "*word* x|"],
    ["decimal number is not a list", "1.5 apples|"],
    ["caret in the indentation", "  |- a"],
    ["empty line", "|"],
  ])("no answer: %s", (_name, before) => {
    expect(pressEnter(before)).toBeNull();
  });

  test("a number too large to count exactly is not continued as a list", () => {
    expect(pressEnter("99999999999999999999. x|")).toBeNull();
    expect(pressEnter("> 99999999999999999999. x|")).toBe("> 99999999999999999999. x\n> |");
    expect(pressEnter("9007199254740990. x|")).toBe("9007199254740990. x\n9007199254740991. |");
  });

  test("positions are UTF-16 offsets", () => {
    expect(pressEnter("- 😀|")).toBe("- 😀\n- |");
    expect(pressEnter("- 😀|é")).toBe("- 😀\n- |é");
  });
});
