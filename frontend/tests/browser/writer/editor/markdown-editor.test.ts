import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { fixturePage } from "../../fixture-runner";

type Fixture = typeof import("./editor-fixture");
const fixturePath = "/tests/browser/writer/editor/editor-fixture.ts";

let page: Page;

/** Runs `body` in the page with the fixture module. */
const { inPage } = fixturePage<Fixture>(fixturePath, (opened) => (page = opened));

async function typeAt(marked: string, keys: string[]): Promise<string> {
  await inPage((f, text) => { f.setMarked(text); f.view.focus(); }, marked);
  for (const key of keys) await page.keyboard.press(key);
  return inPage((f) => f.marked(), null);
}

// First in the file: the editor is built before the HTML grammar has been asked for.
describe("HTML inside Markdown", () => {
  const text = '# T\n\n<div class="box">\n<style>p { color: red }</style>\n<script>let n = 1;</script>\n</div>\n\nA <b title="x">bold</b> word.\n';

  test("an editor built before the HTML grammar came parses and highlights HTML as the library does once it has come", async () => {
    const before = await inPage((f, text) => { f.setMarked(text + "«»"); return f.parses().editor; }, text);
    expect(before.filter((node) => node.startsWith("TagName"))).toEqual([]);
    expect(await inPage((f) => f.markClass('"x"'), null)).toBe("");

    await inPage((f) => f.loadHtmlTagLanguage(), null);
    const after = await inPage((f) => f.parses(), null);
    expect(after.editor).toEqual(after.library);
    // The style sheet and the script inside the HTML have their own grammars.
    expect(["TagName", "PropertyName", "VariableDefinition"].filter((name) => after.editor.some((node) => node.startsWith(name + " "))))
      .toEqual(["TagName", "PropertyName", "VariableDefinition"]);
    await expect.poll(() => inPage((f) => f.markClass('"x"'), null)).not.toBe("");
  });

  test("an editor loaded after it came starts with it", async () => {
    const parses = await inPage((f, text) => { f.setMarked("x\n\n" + text + "«»"); return f.parses(); }, text);
    expect(parses.editor).toEqual(parses.library);
  });

  test("headings, quotes and lists fold as with the library's own support", async () => {
    const folds = await inPage((f) => {
      f.setMarked("# A\n\ntext\n\n## B\n\n> quote\n> more\n\n- a\n- b\n\nSetext\n===\n\nbody\n\n# C\n«»");
      return f.lineFolds();
    }, null);
    expect(folds.editor).toEqual(folds.library);
    expect(folds.editor.filter((fold) => !fold.endsWith("-")).length).toBeGreaterThan(3);
  });
});

describe("applyFormat", () => {
  test.each([
    ["bold unwraps a word between asterisk pairs", "x **«word»** y", ["bold"], "x «word» y"],
    ["bold on nothing inserts its placeholder", "a «»b", ["bold"], "a **«bold text»**b"],
    ["italic wraps the selection", "«word»", ["italic"], "*«word»*"],
    ["code around a backtick uses a longer run", "«a`b»", ["code"], "``«a`b»``"],
    ["code starting with a backtick pads the runs", "«`a»", ["code"], "`` «`a» ``"],
    ["code unwraps its own padded markers", "«`a»", ["code", "code"], "«`a»"],
    ["link on nothing selects the scheme", "«»", ["link"], "[link text](«https://»)"],
    ["link wraps again instead of unwrapping", "[«x»](https://)", ["link"], "[[x](«https://»)](https://)"],
    ["math placeholder", "«»", ["math"], "$«x^2»$"],
    ["list on an item and a plain line, then again", "«- a\nb»", ["list"], "«- - a\n- b»"],
    ["list twice removes one prefix from each", "«- a\nb»", ["list", "list"], "«- a\nb»"],
    ["heading three to two to none", "### T«»", ["heading", "heading"], "«T»"],
    ["heading three to two", "### T«»", ["heading"], "«## T»"],
    ["heading keeps a tag's hash", "«#tag»", ["heading"], "«## #tag»"],
    ["heading over seven hashes keeps them", "«####### x»", ["heading"], "«## ####### x»"],
    ["a selection ending at a line start leaves that line", "«a\n»b", ["quote"], "«> a»\nb"],
    ["a blank line gets the prefix too", "«a\n\nb»", ["quote"], "«> a\n> \n> b»"],
    ["only the lines of the selection change", "x\n«a»\ny", ["list"], "x\n«- a»\ny"],
  ])("%s", async (_name, before, kinds, after) => {
    const result = await inPage((f, { before, kinds }) => {
      f.setMarked(before);
      for (const kind of kinds) f.applyFormat(f.view, kind as never);
      return f.marked();
    }, { before, kinds });
    expect(result).toBe(after);
  });

  test("every format change is one undo step, apart from typing before it", async () => {
    const steps = await inPage((f) => {
      f.setMarked("«»");
      f.view.dispatch(f.view.state.replaceSelection("abc"), { userEvent: "input.type" });
      f.view.dispatch({ selection: { anchor: 0, head: 3 } });
      f.applyFormat(f.view, "bold");
      f.applyFormat(f.view, "list");
      const seen = [f.marked()];
      while (f.undo(f.view)) seen.push(f.view.state.doc.toString());
      return seen;
    }, null);
    expect(steps).toEqual(["«- **abc**»", "**abc**", "abc", ""]);
  });

  test("refuses on a frozen editor and changes nothing", async () => {
    const result = await inPage((f) => {
      f.setMarked("«word»");
      f.editor.freeze(true);
      const applied = f.applyFormat(f.view, "bold");
      f.editor.freeze(false);
      return [applied, f.marked(), f.applyFormat(f.view, "bold")];
    }, null);
    expect(result).toEqual([false, "«word»", true]);
  });
});

describe("Enter", () => {
  test.each([
    ["continues a ticked task unticked", "- [x] a«»", "- [x] a\n- [ ] «»"],
    ["ends a list on an empty item", "- a\n- «»", "- a\n«»"],
    ["counts on with a parenthesis", "9) a«»", "9) a\n10) «»"],
    ["is not continued inside a fence", "```\n- a«»\n```", "```\n- a\n«»\n```"],
    ["is not continued inside an indented code block", "para\n\n    > a«»", "para\n\n    > a\n    «»"],
  ])("%s", async (_name, before, after) => {
    expect(await typeAt(before, ["Enter"])).toBe(after);
  });

  test("does nothing on a frozen editor", async () => {
    const result = await inPage((f) => { f.setMarked("- a«»"); f.editor.freeze(true); f.view.focus(); }, null)
      .then(() => page.keyboard.press("Enter"))
      .then(() => inPage((f) => { const shown = f.marked(); f.editor.freeze(false); return shown; }, null));
    expect(result).toBe("- a«»");
  });
});

describe("paste", () => {
  test.each([
    ["tab-separated cells become a table", "«»", { "text/plain": "a\tb\tc\n1\t2\t3" },
      "| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |«»"],
    ["a lower-case address over plain text is the language support's own link", "see «word» now",
      { "text/plain": "https://example.org/(x)" }, "see [«word»](https://example.org/(x)) now"],
    ["an address in capitals over text with a bracket becomes a link", "see «a]b» now",
      { "text/plain": "HTTPS://EXAMPLE.ORG/(x)" }, "see [a\\]b](HTTPS://EXAMPLE.ORG/%28x%29)«» now"],
    ["structured HTML becomes Markdown", "«»", { "text/plain": "Hi there", "text/html": "<p>Hi <strong>there</strong></p>" },
      "Hi **there**«»"],
    ["unstructured HTML pastes the plain text", "«old»", { "text/plain": "Hi *there*", "text/html": "<span>Hi *there*</span>" },
      "Hi *there*«»"],
    ["one line with a tab pastes as it is", "«»", { "text/plain": "a\tb" }, "a\tb«»"],
  ])("%s", async (_name, before, data, after) => {
    const result = await inPage((f, { before, data }) => { f.setMarked(before); f.paste(data); return f.marked(); },
      { before, data });
    expect(result).toBe(after);
  });

  test("a frozen editor is left to the default handling", async () => {
    const result = await inPage((f) => {
      f.setMarked("«»");
      f.editor.freeze(true);
      f.paste({ "text/plain": "a\tb\nc\td" });
      f.editor.freeze(false);
      return f.marked();
    }, null);
    expect(result).toBe("«»");
  });

  test("several selections fall back to the default paste", async () => {
    const doc = await inPage((f) => {
      f.setMarked("x\ny«»");
      f.selectCursors(1, 3);
      f.paste({ "text/plain": "a\tb\nc\td" });
      return f.view.state.doc.toString();
    }, null);
    expect(doc).toBe("xa\tb\nyc\td");
  });
});

describe("editor object", () => {
  test("callbacks report changes and the caret in UTF-16 columns", async () => {
    await inPage((f) => { f.setMarked("x\n«»"); f.view.focus(); }, null);
    await page.keyboard.type("é😀");
    await page.keyboard.press("ArrowLeft");
    const calls = await inPage((f) => f.calls, null);
    expect(calls.changes).toBe(2);
    expect(calls.carets).toEqual([[2, 2], [2, 4], [2, 2]]);
  });

  test("load runs no callback, empties the history and unfreezes", async () => {
    const result = await inPage((f) => {
      f.setMarked("«»");
      f.view.dispatch(f.view.state.replaceSelection("typed"));
      f.editor.freeze(true);
      f.calls.changes = 0;
      f.calls.carets = [];
      f.editor.load("new text");
      return {
        calls: f.calls,
        caret: f.view.state.selection.main.head,
        undone: f.undo(f.view),
        readOnly: f.view.state.readOnly,
        editable: f.view.contentDOM.contentEditable,
      };
    }, null);
    expect(result).toEqual({ calls: { changes: 0, carets: [] }, caret: 0, undone: false, readOnly: false, editable: "true" });
  });

  test("freezing keeps the undo history", async () => {
    const result = await inPage((f) => {
      f.setMarked("«»");
      f.view.dispatch(f.view.state.replaceSelection("typed"));
      f.editor.freeze(true);
      const frozen = [f.view.state.readOnly, f.view.contentDOM.contentEditable];
      f.editor.freeze(false);
      f.undo(f.view);
      return [...frozen, f.view.state.doc.toString()];
    }, null);
    expect(result).toEqual([true, "false", ""]);
  });

  test("jump clamps the line, puts the caret at its start and focuses", async () => {
    const result = await inPage((f) => {
      f.setMarked("«»one\ntwo\nthree");
      f.view.contentDOM.blur();
      const seen: [number, boolean][] = [];
      for (const line of [0, 2, 99]) {
        f.editor.jump(line);
        seen.push([f.view.state.selection.main.head, f.view.hasFocus]);
      }
      return seen;
    }, null);
    expect(result).toEqual([[0, true], [4, true], [8, true]]);
  });

  test("find opens the search panel at the top; the content is labelled", async () => {
    const result = await inPage((f) => {
      f.editor.find();
      const panel = f.view.dom.querySelector(".cm-panels-top .find-bar-panel");
      return [panel !== null, f.view.contentDOM.getAttribute("aria-label"), f.view.contentDOM.getAttribute("spellcheck")];
    }, null);
    expect(result).toEqual([true, "Markdown source", "false"]);
  });

  test("the Find bar speaks the program's words, counts the matches and follows the options", async () => {
    const count = () => inPage(() => document.querySelector(".find-count")!.textContent, null);
    await inPage((f) => {
      f.setMarked("«»One one ONE\nnone\n");
      f.editor.find();
    }, null);
    expect(await inPage(() => [...document.querySelectorAll(".find-bar-panel button")].map((b) => b.getAttribute("aria-label")), null))
      .toEqual(["Previous match", "Next match", "Match case", "Whole words only", "Regular expression", "Show replace", "Close find",
        "Replace this match", "Replace all matches", "Select all matches"]);
    await page.keyboard.type("one");
    await expect.poll(count).toBe("4 matches");
    await page.keyboard.press("Enter");
    await expect.poll(count).toBe("1 of 4");
    await page.keyboard.press("Shift+Enter");
    await expect.poll(count).toBe("4 of 4");

    // The selected match, in "none", is one of the two that keep their letters' case.
    await page.click('.find-bar-panel [aria-label="Match case"]');
    await expect.poll(count).toBe("2 of 2");
    await page.click('.find-bar-panel [aria-label="Whole words only"]');
    await expect.poll(count).toBe("1 match");
    expect(await inPage(() => [...document.querySelectorAll(".find-option")].map((b) => b.getAttribute("aria-pressed")), null))
      .toEqual(["true", "true", "false"]);

    await page.click('.find-bar-panel [aria-label="Regular expression"]');
    await page.fill(".find-bar-panel [main-field]", "(");
    await expect.poll(count).toBe("Not a valid pattern");
    await page.fill(".find-bar-panel [main-field]", "zzz");
    await expect.poll(count).toBe("No matches");
    await page.keyboard.press("Escape");
    expect(await inPage((f) => f.view.dom.querySelector(".find-bar-panel") === null, null)).toBe(true);
  });

  test("the Find bar offers replacing only while the text can change", async () => {
    const toggle = () => inPage(() => (document.querySelector('.find-bar-panel [aria-expanded]') as HTMLElement).hidden, null);
    await inPage((f) => { f.setMarked("«»a a"); f.editor.find(); }, null);
    await page.click('.find-bar-panel [aria-label="Show replace"]');
    expect(await inPage(() => (document.querySelector(".find-replace") as HTMLElement).hidden, null)).toBe(false);
    await inPage((f) => f.editor.freeze(true), null);
    expect(await toggle()).toBe(true);
    expect(await inPage(() => (document.querySelector(".find-replace") as HTMLElement).hidden, null)).toBe(true);
    await inPage((f) => { f.editor.freeze(false); f.view.dispatch({}); }, null);
    expect(await toggle()).toBe(false);
  });

  test("programmatic edits stand back while an input-method composition runs", async () => {
    await inPage((f) => {
      f.setMarked("- a«»");
      f.view.dispatch(f.view.state.replaceSelection("b"));
      f.view.focus();
    }, null);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "に", selectionStart: 1, selectionEnd: 1 });
    const during = await inPage((f) => {
      const composing = f.view.composing;
      const formatted = f.applyFormat(f.view, "bold");
      const bar = document.createElement("div");
      f.setupHistoryButtons(f.view, bar);
      bar.querySelector("button")!.click();
      const undone = !f.view.state.doc.toString().startsWith("- ab");
      // The paste is left to the editor's own handling, which inserts the text as it is.
      f.paste({ "text/plain": "a\tb\nc\td" });
      return { composing, formatted, undone, table: f.view.state.doc.toString().includes("| a | b |") };
    }, null);
    await cdp.send("Input.insertText", { text: "に" });
    await cdp.detach();
    expect(during).toEqual({ composing: true, formatted: false, undone: false, table: false });
    expect(await inPage((f) => [f.view.composing, f.view.state.doc.toString().includes("**")], null)).toEqual([false, false]);
  });
});

test("the warm-up's keys go through an editor of its own, out of sight, which it removes after", async () => {
  const result = await inPage(async (f) => {
    f.setMarked("Mine«»");
    f.view.focus();
    const before = { nodes: document.body.childElementCount, editors: document.querySelectorAll(".cm-editor").length };
    let seen: { editors: number; hidden: boolean; inert: boolean } | null = null;
    const watch = new MutationObserver(() => {
      const other = [...document.querySelectorAll(".cm-editor")].find((editor) => editor !== f.view.dom);
      if (other && !seen) seen = { editors: document.querySelectorAll(".cm-editor").length, hidden: other.closest("[aria-hidden=true]") !== null && getComputedStyle(other).visibility === "hidden", inert: (other.parentElement as HTMLElement).inert };
    });
    watch.observe(document.body, { childList: true });
    // The page's own key listeners never see its keys.
    let pageKeys = 0;
    const count = () => { pageKeys++; };
    document.addEventListener("keydown", count, true);
    await f.warmUpEditing();
    document.removeEventListener("keydown", count, true);
    watch.disconnect();
    return {
      seen, before,
      after: { nodes: document.body.childElementCount, editors: document.querySelectorAll(".cm-editor").length },
      text: f.view.state.doc.toString(), caret: f.view.state.selection.main.head, changes: f.calls.changes, focused: f.view.hasFocus, pageKeys,
    };
  });
  expect(result.seen).toEqual({ editors: 2, hidden: true, inert: true });
  expect(result.after).toEqual(result.before);
  expect(result).toMatchObject({ text: "Mine", caret: 4, changes: 0, focused: true, pageKeys: 0 });
});

describe("toolbar and history buttons", () => {
  test("format buttons come first in the bar with labels, titles and kinds", async () => {
    const buttons = await inPage((f) => {
      const bar = document.createElement("div");
      bar.append(document.createElement("span"));
      f.setupFormatToolbar(f.view, bar);
      const group = bar.firstElementChild as HTMLElement;
      return {
        group: [group.className, group.getAttribute("role"), group.getAttribute("aria-label")],
        buttons: [...group.querySelectorAll("button")].map((b) => [b.type, b.textContent, b.title, b.dataset.format]),
      };
    }, null);
    expect(buttons.group).toEqual(["writer-formatting", "group", "Format Markdown"]);
    expect(buttons.buttons).toEqual([
      ["button", "Bold", "Bold (Ctrl-B)", "bold"],
      ["button", "Italic", "Italic (Ctrl-I)", "italic"],
      ["button", "Heading", "Heading", "heading"],
      ["button", "List", "List", "list"],
      ["button", "Quote", "Quote", "quote"],
      ["button", "Code", "Code (Ctrl-Shift-C)", "code"],
      ["button", "Link", "Link (Ctrl-K)", "link"],
      ["button", "Formula", "Formula", "math"],
    ]);
  });

  test("clicks format, undo and redo; history buttons do nothing when frozen", async () => {
    const seen = await inPage((f) => {
      const bar = document.createElement("div");
      document.body.append(bar);
      f.setupFormatToolbar(f.view, bar);
      f.setupHistoryButtons(f.view, bar);
      const click = (label: string) =>
        [...bar.querySelectorAll("button")].find((b) => b.textContent === label)!.click();
      f.setMarked("«word»");
      const states: string[] = [];
      click("Bold");
      states.push(f.marked());
      click("Undo");
      states.push(f.view.state.doc.toString());
      f.editor.freeze(true);
      click("Redo");
      states.push(f.view.state.doc.toString());
      f.editor.freeze(false);
      click("Redo");
      states.push(f.view.state.doc.toString());
      const history = bar.lastElementChild as HTMLElement;
      bar.remove();
      return { states, history: [history.className, history.textContent], focused: f.view.hasFocus };
    }, null);
    expect(seen).toEqual({ states: ["**«word»**", "word", "word", "**word**"], history: ["writer-history", "UndoRedo"], focused: true });
  });

  test("the shortcuts format through the keyboard", async () => {
    expect(await typeAt("«w»", ["Control+b"])).toBe("**«w»**");
    expect(await typeAt("«w»", ["Control+Shift+C"])).toBe("`«w»`");
    expect(await typeAt("«w»", ["Control+k"])).toBe("[w](«https://»)");
  });
});
