import { expect, test } from "vitest";
import { markEntryRenderBlocking } from "../../../plugins/render-blocking-entry";

test.each([
  ["the markup", '<script type="module" src="/src/main.ts"></script>'],
  ["the build", '<script type="module" crossorigin src="/assets/index-D4Y-B6JX.js"></script>'],
])("the entry script of %s blocks rendering, and only it", (_name, entry) => {
  const other = '<script type="module" src="/assets/other-1.js"></script>';
  const html = `<head>${entry}${other}</head>`;
  const marked = markEntryRenderBlocking(html);
  expect(marked).toBe(`<head>${entry.replace('<script type="module"', '<script type="module" blocking="render"')}${other}</head>`);
  expect(markEntryRenderBlocking(marked)).toBe(marked);
});

test("a page without its entry script is refused, not built without the attribute", () => {
  expect(() => markEntryRenderBlocking('<script type="module" src="/assets/other-1.js"></script>')).toThrow(/no entry module script/);
});
