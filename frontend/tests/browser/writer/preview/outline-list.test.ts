import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../../file-page";

let page: Page;
pageForFile(async (opened) => {
  ({ page } = opened);
  await page.evaluate(async () => {
    const { OutlineList } = await load("/src/writer/preview/outline-list.ts");
    const w = window as any;
    document.body.innerHTML = "<nav></nav>";
    w.picked = [];
    w.outline = new OutlineList(document.querySelector("nav")!, (heading: { line: number }) => w.picked.push(heading.line));
    w.headings = (texts: string[], firstLine = 1) => texts.map((text, n) => ({ text, line: firstLine + n * 10, level: text.startsWith("  ") ? 2 : 1 }));
  });
});

// Each case starts from the outline A, B, C, D, E; `keptOf` counts the buttons that are the same nodes as before.
test.each([
  ["renaming one heading", ["A", "B", "C!", "D", "E"], 5, ["A", "B", "C!", "D", "E"]],
  ["a line added above every heading", ["A", "B", "C", "D", "E"], 5, ["A", "B", "C", "D", "E"]],
  ["a heading added in the middle", ["A", "B", "X", "C", "D", "E"], 5, ["A", "B", "X", "C", "D", "E"]],
  ["a heading removed", ["A", "B", "D", "E"], 4, ["A", "B", "D", "E"]],
  ["a heading becoming a subheading", ["A", "  B", "C", "D", "E"], 5, ["A", "  B", "C", "D", "E"]],
  ["every heading gone", [], 0, []],
  ["the first heading removed and one added at the end", ["B", "C", "D", "E", "F"], 5, ["B", "C", "D", "E", "F"]],
])("%s", async (_name, next, kept, texts) => {
  const result = await page.evaluate((next) => {
    const w = window as any;
    w.outline.clear();
    w.outline.show(w.headings(["A", "B", "C", "D", "E"]));
    const before = new Set(document.querySelectorAll("nav button"));
    w.outline.show(w.headings(next, 2));
    const buttons = [...document.querySelectorAll<HTMLButtonElement>("nav button")];
    w.picked = [];
    buttons.forEach((button) => button.click());
    return {
      kept: buttons.filter((button) => before.has(button)).length,
      texts: buttons.map((button) => button.textContent),
      padding: buttons.map((button) => button.style.paddingLeft),
      picked: w.picked,
    };
  }, next);
  expect(result).toEqual({
    kept,
    texts,
    padding: texts.map((text) => (text.startsWith("  ") ? "22px" : "12px")),
    // A click reads the line the heading has now.
    picked: texts.map((_, n) => 2 + n * 10),
  });
});
