import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../../harness";
import { answer, calls, editorText, emit, lastArgs, openWriter, opened, setAnswer, typeAtEnd } from "../writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const countOf = async (page: Parameters<typeof calls>[0], name: string) => (await calls(page)).filter((call) => call === name).length;

test("a waiting file opens after the question; declining removes it and the poller moves on", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { document_changed: false } });
  await typeAtEnd(page, "unsaved");
  await setAnswer(page, "pending_open", { id: 4, name: "a.md" });
  await emit(page, "request-open");
  await page.waitForSelector("#unsaved[open]");
  await page.click('#unsaved button[value="cancel"]');
  // Resolving removes the request natively, so the queue shows the next one from then on.
  await setAnswer(page, "pending_open", { id: 5, name: "b.md" });
  await answer(page, "resolve_open", { value: null });
  expect(await lastArgs(page, "resolve_open")).toEqual({ id: 4, accept: false });
  expect(await editorText(page)).toContain("unsaved");

  await page.waitForSelector("#unsaved[open]");
  await page.click('#unsaved button[value="discard"]');
  expect(await lastArgs(page, "resolve_open", 2)).toEqual({ id: 5, accept: true });
  await setAnswer(page, "pending_open", null);
  await answer(page, "resolve_open", { value: opened("b.md", "from b") });
  await expect.poll(() => editorText(page)).toBe("from b");
  expect(await page.textContent("#filename")).toBe("b.md");
  expect(await page.evaluate(() => document.body.dataset.workspace)).toBe("writer");
});

test("an accepted file shows the Writer, also over a workspace that is still loading", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { document_changed: false, publisher_request: [] } });
  // The Publisher's chunk takes its time.
  await page.route("**/src/publisher/**", async (route) => { await new Promise((done) => setTimeout(done, 1500)); await route.continue(); });
  await page.click("#workspace-publisher");
  await setAnswer(page, "pending_open", { id: 1, name: "c.md" });
  await emit(page, "request-open");
  await setAnswer(page, "pending_open", null);
  await answer(page, "resolve_open", { value: opened("c.md", "from c") });
  await expect.poll(() => editorText(page)).toBe("from c");
  // Once the Publisher has finished loading, the Writer is still the one shown.
  await page.waitForFunction(() => document.getElementById("workspace-publisher")?.getAttribute("aria-busy") === "false");
  expect(await page.evaluate(() => document.body.dataset.workspace)).toBe("writer");
});

test("polling stops once nothing waits and starts again with the next request-open", async () => {
  const page = await openWriter(harness, { desktop: true });
  await page.waitForTimeout(1000);
  const settled = await countOf(page, "pending_open");
  expect(settled).toBe(1);
  await emit(page, "request-open");
  await page.waitForTimeout(700);
  expect(await countOf(page, "pending_open")).toBe(2);
});

test("request-open events during a poll keep the flag, so the next tick polls again", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { pending_open: undefined } });
  await page.evaluate(() => { delete window.scriptedHost.answers.pending_open; });
  await emit(page, "request-open");
  await page.waitForFunction(() => window.scriptedHost.waiting.some((call) => call.name === "pending_open"));
  await emit(page, "request-open");
  await emit(page, "request-open");
  const before = await countOf(page, "pending_open");
  await answer(page, "pending_open", { value: null });
  await page.waitForFunction((before) => window.scriptedHost.calls.filter((call) => call.name === "pending_open").length > before, before);
  await answer(page, "pending_open", { value: null });
  const after = await countOf(page, "pending_open");
  await page.waitForTimeout(700);
  expect(await countOf(page, "pending_open")).toBe(after);
});

test("a failing pending_open is shown and stops the polling", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { pending_open: undefined } });
  await page.evaluate(() => { delete window.scriptedHost.answers.pending_open; });
  await answer(page, "pending_open", { error: "Document requests are unavailable." });
  await expect.poll(() => page.textContent("#error")).toBe("Document requests are unavailable.");
  const count = await countOf(page, "pending_open");
  await page.waitForTimeout(700);
  expect(await countOf(page, "pending_open")).toBe(count);
});
