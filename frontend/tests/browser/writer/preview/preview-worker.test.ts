import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../../file-page";

let page: Page;
pageForFile(async (opened) => {
  ({ page } = opened);
  await page.evaluate(() => {
    const worker = new Worker("/src/writer/preview/preview.worker.ts", { type: "module" });
    const w = window as unknown as { ask(request: unknown): Promise<any> };
    w.ask = (request) =>
      new Promise((resolve) => {
        worker.addEventListener("message", (event) => resolve(event.data), { once: true });
        worker.postMessage(request);
      });
  });
});

function ask(request: unknown): Promise<any> {
  return page.evaluate((r) => (window as unknown as { ask(r: unknown): Promise<unknown> }).ask(r), request);
}

test("a request with a formula renders SVG inside the worker", async () => {
  const text = "# Sum\n\nInline $x^2$ here.\n\n$$\\sum_{i=1}^n i$$\n";
  const reply = await ask({ revision: 7, text, preview: true, images: {} });
  expect(reply.revision).toBe(7);
  expect(reply.characters).toBe(text.length);
  expect(reply.headings).toEqual([{ text: "Sum", line: 1, level: 1 }]);
  expect(reply.blocks.map((b: { line: number }) => b.line)).toEqual([0, 2, 4]);
  expect(reply.blocks[1].html).toMatch(/Inline <span class="math-inline" style="vertical-align: -?[\d.]+px"><svg[^>]*width="[\d.]+px"/);
  expect(reply.blocks[2].html).toMatch(/^<div class="math-display"><svg/);
  // The first formula loads MathJax into the worker: slow on a busy machine.
}, 120_000);

test("without preview only the outline and the count come back", async () => {
  const reply = await ask({ revision: 1, text: "# A\n$x$", preview: false, images: {} });
  expect(reply).toEqual({ revision: 1, headings: [{ text: "A", line: 1, level: 1 }], blocks: null, characters: 7 });
});

test("a text over the budget is answered without blocks", async () => {
  const reply = await ask({ revision: 2, text: "# Big\n" + "a".repeat(1_048_577), preview: true, images: {} });
  expect(reply.blocks).toBeNull();
  expect(reply.headings).toHaveLength(1);
});

test("a request the handler cannot read still gets a reply", async () => {
  const reply = await ask({ revision: 3, text: 42, preview: true, images: {} });
  expect(reply).toMatchObject({ revision: 3, blocks: null, failed: true });
  // The worker keeps answering afterwards.
  expect((await ask({ revision: 4, text: "x", preview: true, images: {} })).blocks).toHaveLength(1);
});

test("duplicate headings are numbered, CJK headings keep their letters, and every id carries the preview prefix", async () => {
  const reply = await ask({ revision: 5, text: "# Notes\n\n# Notes\n\n## 数学 公式\n\n# ?!\n", preview: true, images: {} });
  const ids = reply.blocks.map((b: { html: string }) => /id="([^"]*)"/.exec(b.html)?.[1]);
  expect(ids).toEqual(["doc:notes", "doc:notes-1", "doc:数学-公式", "doc:section"]);
});

test("a request naming the last list sent gets only the changed blocks and the moves back", async () => {
  const paragraphs = Array.from({ length: 50 }, (_, n) => `Paragraph ${n}.`);
  const text = paragraphs.join("\n\n");
  const whole = await ask({ revision: 8, text, preview: true, images: {} });
  const edited = text.replace("Paragraph 20.", "Paragraph 20.\nand more");
  const patched = await ask({ revision: 9, text: edited, preview: true, images: {}, base: whole.list });
  expect(patched.blocks).toBeNull();
  expect(patched.list).toBeGreaterThan(whole.list);
  expect(patched.patch).toMatchObject({ base: whole.list, start: 20, end: 29, moves: [21, 1] });
  expect(patched.patch.blocks).toEqual([{ line: 40, html: '<p data-source-line="1">Paragraph 20.\nand more</p>\n' }]);
  // A base the worker did not send last gets the whole list.
  const again = await ask({ revision: 10, text, preview: true, images: {}, base: whole.list });
  expect(again.patch).toBeUndefined();
  expect(again.blocks).toHaveLength(50);
});

test("a change is made to the text of the request before; a change without that text asks for the whole", async () => {
  const text = "# One\n\nfirst paragraph\n\nsecond $x$\n";
  await ask({ revision: 11, text, preview: true, images: {} });
  const changed = await ask({ revision: 12, change: { from: 13, to: 22, insert: "opening" }, preview: true, images: {} });
  const fresh = await ask({ revision: 13, text: "# One\n\nfirst opening\n\nsecond $x$\n", preview: true, images: {} });
  expect(changed.characters).toBe(fresh.characters);
  expect(changed.blocks).toEqual(fresh.blocks);
  // A broken request leaves the worker without a text to change.
  await ask({ revision: 14, text: 42, preview: true, images: {} });
  expect(await ask({ revision: 15, change: { from: 0, to: 0, insert: "x" }, preview: true, images: {} })).toEqual({
    revision: 15, headings: [], blocks: null, characters: 0, resend: true,
  });
});

test("a request without images renders with those of the last request that carried them", async () => {
  const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  const text = "![a](a.png)\n\nwords\n";
  const src = (reply: any) => /<img src="([^"]*)"/.exec(reply.blocks[0].html)?.[1] ?? null;
  expect(src(await ask({ revision: 16, text, preview: true, images: { "a.png": png } }))).toBe(png);
  expect(src(await ask({ revision: 17, change: { from: 15, to: 15, insert: "more " }, preview: true }))).toBe(png);
  // A text shown without preview meanwhile keeps the map for the next render.
  await ask({ revision: 18, text, preview: false });
  expect(src(await ask({ revision: 19, text, preview: true }))).toBe(png);
  // A new map replaces it, an empty one too.
  expect(src(await ask({ revision: 20, text, preview: true, images: {} }))).toBeNull();
});
