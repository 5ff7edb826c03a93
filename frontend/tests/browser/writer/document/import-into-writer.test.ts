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

test("Dismiss hides the import notice", async () => {
  const page = await openWriter(harness, { desktop: true });
  await page.evaluate(() => { document.getElementById("import-notice")!.hidden = false; });
  await page.click("#import-dismiss");
  expect(await page.isHidden("#import-notice")).toBe(true);
});
