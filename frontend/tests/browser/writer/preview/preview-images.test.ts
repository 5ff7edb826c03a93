import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";
import { calls, openWriter } from "../writer-page";

// 1x1 PNG.
const PNG = [...Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64")];

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const reads = async (page: Page) => (await calls(page)).filter((name) => name === "read_writer_images").length;
const shown = (page: Page) => page.evaluate(() => ({
  text: document.querySelector("#preview p")?.textContent,
  image: document.querySelector("#preview img")?.getAttribute("src")?.slice(0, 22) ?? null,
}));
async function edit(page: Page, from: number, to: number, insert: string): Promise<void> {
  await page.evaluate(async ({ from, to, insert }) => {
    const { writerEditor } = await load("/src/writer/document/document-state.ts");
    writerEditor().view.dispatch({ changes: { from, to, insert }, userEvent: "input" });
  }, { from, to, insert });
}

test("images are read when the text first names one and after the window was left, never once the last reference is gone", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { read_writer_images: [["a.png", PNG]] } });
  await page.click('.modes button[data-mode="split"]');
  const text = "words\n\n![a](a.png)\n";
  await edit(page, 0, await page.evaluate(async () => (await load("/src/writer/document/document-state.ts")).editorText().length), text);
  await expect.poll(() => shown(page), { timeout: 60_000 }).toEqual({ text: "words", image: "data:image/png;base64," });
  // An edit away from the reference: the image shows on without being read again, or sent to the worker again.
  const before = await reads(page);
  await page.evaluate(() => {
    const post = Worker.prototype.postMessage as (this: Worker, message: unknown) => void;
    const carried: boolean[] = ((window as unknown as { carried: boolean[] }).carried = []);
    Worker.prototype.postMessage = function (this: Worker, message: unknown) {
      if (message && typeof message === "object" && "revision" in message) carried.push("images" in message);
      post.call(this, message);
    } as Worker["postMessage"];
  });
  await edit(page, 0, 0, "more ");
  await expect.poll(() => shown(page)).toEqual({ text: "more words", image: "data:image/png;base64," });
  expect(await reads(page)).toBe(before);
  const carried = await page.evaluate(() => (window as unknown as { carried: boolean[] }).carried);
  expect(carried).toContain(false);
  expect(carried).not.toContain(true);
  // Back in the window, where the file may have changed meanwhile: the next render reads it afresh.
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await edit(page, 0, 5, "More ");
  await expect.poll(() => reads(page)).toBe(before + 1);
  await expect.poll(() => shown(page)).toEqual({ text: "More words", image: "data:image/png;base64," });
  // Breaking the "![" of the only reference: nothing more is read.
  await edit(page, 12, 13, "");
  await expect.poll(() => shown(page).then((s) => s.image)).toBeNull();
  const without = await reads(page);
  await edit(page, 0, 0, "x");
  await expect.poll(() => shown(page).then((s) => s.text)).toBe("xMore words");
  expect(await reads(page)).toBe(without);
  // Making one again by typing its "!" back.
  await edit(page, 13, 13, "!");
  await expect.poll(() => shown(page).then((s) => s.image)).toBe("data:image/png;base64,");
});
