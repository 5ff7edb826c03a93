import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";
import { answer, calls, editorText, openWriter, typeAtEnd } from "../writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const text = (page: Page, id: string) => page.textContent(`#${id}`);

function source(name: string, kind: string, body: string) {
  return { name, kind, text: body, bytes: null, error: null };
}

/** Imports `picked`; over unsaved changes the question is answered with Discard. */
async function importFile(page: Page, picked: unknown, overChanges = false): Promise<void> {
  await page.click("#import");
  if (overChanges) await page.click('#unsaved button[value="discard"]');
  await answer(page, "pick_import_source", { value: picked });
  await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled);
}

test("outside the desktop app the import says so and calls nothing", async () => {
  const page = await openWriter(harness);
  await page.click("#import");
  await expect.poll(() => text(page, "error")).toBe("Import documents from the desktop app.");
  expect(await page.evaluate(() => "scriptedHost" in window)).toBe(false);
});

test("a text file becomes an unsaved, escaped draft named after it, and one undo removes it", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
  await page.evaluate(() => { document.getElementById("import-notice")!.hidden = false; });
  await importFile(page, source("report.final.txt", "txt", "1. a_b\n\n    indented"));
  expect(await editorText(page)).toBe("1\\. a\\_b\n\n\u00a0\u00a0\u00a0\u00a0indented");
  expect(await text(page, "filename")).toBe("report.final-imported.md");
  expect(await text(page, "file")).toBe("report.final-imported.md");
  expect(await text(page, "status")).toBe("Unsaved changes");
  expect(await calls(page)).toEqual(expect.arrayContaining(["pick_import_source", "new_document"]));
  // Markdown, text and HTML imports simplify nothing, so no notice; the strip is gone.
  expect(await page.isHidden("#import-notice")).toBe(true);
  expect(await page.isHidden("#conversion-progress")).toBe(true);

  await page.click(".cm-content");
  await page.keyboard.press("Control+z");
  await expect.poll(() => editorText(page)).toBe("");
});

test("HTML is converted; an empty file gives an empty draft whose name keeps a name without extension", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
  await importFile(page, source("page.html", "html", "<h2>Plan</h2><p>one <b>two</b></p>"));
  expect(await editorText(page)).toBe("## Plan\n\none **two**");
  expect(await text(page, "filename")).toBe("page-imported.md");

  await importFile(page, source("notes", "txt", ""), true);
  expect(await editorText(page)).toBe("");
  expect(await text(page, "filename")).toBe("notes-imported.md");
  expect(await text(page, "status")).toBe("Unsaved draft");
});

test("a refused question, a cancelled picker or a failed route leave the document as it was", async () => {
  const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
  await typeAtEnd(page, " mine");
  const before = await editorText(page);

  await page.click("#import");
  await page.waitForSelector("#unsaved[open]");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled);
  expect(await calls(page)).not.toContain("pick_import_source");

  await importFile(page, null, true);
  expect(await editorText(page)).toBe(before);

  await importFile(page, source("big.md", "md", "a".repeat(1_048_577)), true);
  await expect.poll(() => text(page, "error")).toBe("Conversion supports up to 1 MiB of text plus 6 MiB of embedded figures.");
  expect(await editorText(page)).toBe(before);
  expect(await text(page, "status")).toBe("Unsaved changes");
  expect(await page.isHidden("#conversion-progress")).toBe(true);
  expect(await calls(page)).not.toContain("new_document");

  await page.click("#import");
  await page.click('#unsaved button[value="discard"]');
  await answer(page, "pick_import_source", { error: "The file picker could not be opened." });
  await expect.poll(() => text(page, "error")).toBe("The file picker could not be opened.");
  expect(await editorText(page)).toBe(before);
});

/**
 * The import chunk in place of the real one: its `importSource` reports the progress texts it is given, tells no
 * notice, and then answers the Markdown or, given none, waits until its signal is aborted, as the routes do.
 */
const scriptedImportChunk = `
export function prepareImport() {}
export function importPicked() {}
export function importSource(source, options) {
  const { progress, markdown } = window.scriptedImport;
  return new Promise((resolve, reject) => {
    options.signal.addEventListener("abort", () => reject(new DOMException("Conversion cancelled.", "AbortError")));
    for (const text of progress) options.progress(text);
    if (markdown !== undefined) resolve(markdown);
  });
}`;

test.each([
  { name: "a pdf that finishes", kind: "pdf", progress: ["Reading PDF · page 1 of 2", "Reading PDF · page 2 of 2"], markdown: "### Source page 1",
    notice: "PDF text imported. Review reading order and recognized text." },
  { name: "an image that finishes", kind: "image", progress: ["Recognizing text · 40%", "Recognizing text · 100%"], markdown: "Scanned words",
    notice: "Text recognized locally. Review it for recognition errors." },
  { name: "a pdf stopped by Cancel", kind: "pdf", progress: ["Recognizing PDF · page 1 of 9"], stop: "Cancel" },
  { name: "an image stopped by the 180-second limit", kind: "image", progress: ["Recognizing text · 10%"], stop: "limit" },
])("Import of $name: the progress texts on the strip, then the document with its kind's default notice, or the cancellation", async (run) => {
  const page = await openWriter(harness, { desktop: true, fakeClock: true, answers: { new_document: null } });
  await page.route(/\/src\/import\/import\.ts(\?|$)/, (route) =>
    route.fulfill({ contentType: "text/javascript", body: scriptedImportChunk }));
  await page.evaluate((run) => { (window as unknown as { scriptedImport: unknown }).scriptedImport = run; }, run);
  const before = await editorText(page);
  await page.click("#import");
  await answer(page, "pick_import_source", { value: { name: `scan.${run.kind === "pdf" ? "pdf" : "png"}`, kind: run.kind, text: null, bytes: [1], error: null } });

  if (run.stop) {
    await page.waitForFunction((last) => document.getElementById("conversion-progress-text")!.textContent === last, run.progress.at(-1));
    expect(await text(page, "status")).toBe("Importing document…");
    if (run.stop === "Cancel") {
      await page.click("#conversion-stop");
    } else {
      await page.clock.runFor(179_000);
      expect(await page.isHidden("#conversion-progress")).toBe(false);
      await page.clock.runFor(1_000);
    }
    await expect.poll(() => text(page, "error")).toBe("Conversion cancelled.");
    expect(await editorText(page)).toBe(before);
    expect(await text(page, "status")).toBe("Unsaved draft");
    expect(await page.isHidden("#import-notice")).toBe(true);
  } else {
    await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled);
    expect(await text(page, "conversion-progress-text")).toBe(run.progress.at(-1));
    expect(await editorText(page)).toBe(run.markdown);
    expect(await text(page, "filename")).toBe("scan-imported.md");
    expect(await text(page, "status")).toBe("Unsaved changes");
    expect(await page.isHidden("#import-notice")).toBe(false);
    expect(await text(page, "import-notice-text")).toBe(run.notice);
  }
  expect(await page.isHidden("#conversion-progress")).toBe(true);
  await page.close();
});

test("Dismiss hides the import notice", async () => {
  const page = await openWriter(harness, { desktop: true });
  await page.evaluate(() => { document.getElementById("import-notice")!.hidden = false; });
  await page.click("#import-dismiss");
  expect(await page.isHidden("#import-notice")).toBe(true);
});
