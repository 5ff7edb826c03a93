import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { fixturePage } from "../../fixture-runner";

type Fixture = typeof import("./fold-gutter-fixture");
const fixturePath = "/tests/browser/writer/editor/fold-gutter-fixture.ts";

let page: Page;
const { inPage } = fixturePage<Fixture>(fixturePath, (opened) => (page = opened));

const section = (n: number) => [
  `## Section ${n}`, "", `### Lead ${n}`, "", `#### Next ${n}`, "", `Paragraph ${n} with *emphasis*`, "and a second line.", "",
  `- item ${n}`, "  more", "- [x] task", "", "> # quoted", "> line", "", "```", `code ${n}`, "```", "", `Setext ${n}`, "---", "", "",
].join("\n");

test("the markers follow edits, folds and scrolling as the library's folding answers them", async () => {
  const text = Array.from({ length: 500 }, (_, n) => section(n)).join("");
  const rounds = await inPage(async (f, text) => {
    f.loadParsed(text);
    f.view.dispatch({ effects: f.EditorView.scrollIntoView(Math.floor(text.length * 0.8), { y: "center" }) });
    await f.drawn();
    const snippets = ["x", "\n", "\n\n", "# ", "## ", "```\n", "> ", "- ", "---\n", "    "];
    let seed = 11;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const rounds: { step: string; shown: string[]; expected: string[] }[] = [];
    for (let step = 0; step < 40; step++) {
      const lines = f.view.viewportLineBlocks;
      const line = lines[Math.floor(next() * lines.length)]!;
      const at = next() < 0.6 ? line.from : line.from + Math.floor(next() * (line.to - line.from));
      if (step % 10 === 9) {
        // A click's fold, then typing goes on with the fold in place.
        const markers = [...f.view.dom.querySelectorAll<HTMLElement>(".cm-foldGutter .cm-gutterElement:not([style*='hidden'])")];
        markers.find((marker) => marker.textContent === "⌄")!.click();
      } else if (step % 10 === 5) {
        f.view.dispatch({ effects: f.EditorView.scrollIntoView(Math.floor(next() * f.view.state.doc.length), { y: "center" }) });
      } else if (next() < 0.3) {
        f.view.dispatch({ changes: { from: at, to: Math.min(line.to + 1, at + 1 + Math.floor(next() ** 3 * 30)) }, userEvent: "delete" });
      } else {
        f.view.dispatch({ changes: { from: at, insert: snippets[Math.floor(next() * snippets.length)]! }, userEvent: "input.type" });
      }
      await f.drawn();
      rounds.push({ step: `${step} at ${at}`, shown: f.shownMarkers(), expected: f.expectedMarkers() });
    }
    return rounds;
  }, text);
  for (const { step, shown, expected } of rounds) expect(shown, step).toEqual(expected);
  expect(rounds.filter((round) => round.shown.some((marker) => marker.endsWith("›"))).length).toBeGreaterThan(0);
}, 120_000);

// Edits whose effect on the markers reaches lines they do not touch, after text the parse keeps as it was.
test.each([
  ["a heading's marker goes when the block after it becomes a heading of its level", "### Lead\n\n#### Next\n\ntext\n", "#### Next", 1, ""],
  ["a one-line paragraph gets a marker when the line under it makes it a heading", "One line.\n\nnext\n", "\nnext", 0, "---"],
  ["a list item gets a marker when the line after the blank goes on with it", "- item\n\nafter\n\nend\n", "after", 0, "  "],
])("%s", async (_name, body, at, remove, insert) => {
  const prefix = Array.from({ length: 1500 }, (_, n) => `Paragraph ${n} with *emphasis* text.`).join("\n\n") + "\n\n";
  const [before, shown, expected] = await inPage(async (f, { text, at, remove, insert }) => {
    f.loadParsed(text);
    const from = text.lastIndexOf(at);
    f.view.dispatch({ effects: f.EditorView.scrollIntoView(from, { y: "center" }) });
    await f.drawnAround(from);
    const before = f.shownMarkers();
    f.view.dispatch({ changes: { from, to: from + remove, insert } });
    f.parsedToEnd();
    await f.drawn();
    return [before, f.shownMarkers(), f.expectedMarkers()];
  }, { text: prefix + body, at, remove, insert });
  expect(shown).toEqual(expected);
  expect(shown).not.toEqual(before);
});

// The gutter's first element is a hidden spacer holding a marker too.
const visibleMarkers = ".cm-foldGutter .cm-gutterElement:not([style*='hidden'])";

test("a click on a marker folds the section and a click on the folded marker unfolds it", async () => {
  await inPage(async (f) => {
    f.loadParsed("# A\n\ntext\nmore\n\n# B\n\nend\n");
    await f.drawn();
  });
  const markers = () => inPage((f) => f.shownMarkers());
  expect(await markers()).toEqual(["1 ⌄", "3 ⌄", "6 ⌄"]);
  await page.locator(visibleMarkers, { hasText: "⌄" }).first().click();
  expect(await markers()).toEqual(["1 ›", "6 ⌄"]);
  expect(await page.locator(".cm-foldPlaceholder").count()).toBe(1);
  await page.locator(visibleMarkers, { hasText: "›" }).first().click();
  expect(await markers()).toEqual(["1 ⌄", "3 ⌄", "6 ⌄"]);
  expect(await page.locator(".cm-foldPlaceholder").count()).toBe(0);
});
