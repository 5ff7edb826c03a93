import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";
import { answer, calls, editorText, lastArgs, openWriter, opened, typeAtEnd } from "../writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const text = (page: Page, id: string) => page.textContent(`#${id}`);

async function openFile(page: Page, name: string, body: string, id?: string): Promise<void> {
  await page.click("#open");
  await answer(page, "open_document", { value: opened(name, body, id) });
  await page.waitForFunction((name) => document.getElementById("filename")!.textContent === name, name);
}

describe("the unsaved-changes question", () => {
  test("a clean New asks nothing; a dirty one asks, and Escape keeps the text", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
    await page.click("#new");
    await expect.poll(() => editorText(page)).toBe("");
    expect(await calls(page)).toContain("new_document");
    expect(await text(page, "status")).toBe("Unsaved draft");

    await typeAtEnd(page, "keep me");
    await expect.poll(() => text(page, "status")).toBe("Unsaved changes");
    await page.click("#new");
    await page.waitForSelector("#unsaved[open]");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector<HTMLDialogElement>("#unsaved")!.open);
    expect(await editorText(page)).toBe("keep me");
    expect((await calls(page)).filter((name) => name === "new_document")).toHaveLength(1);

    await page.click("#new");
    await page.click('#unsaved button[value="discard"]');
    await expect.poll(() => editorText(page)).toBe("");
  });

  test("Save changes whose dialog is cancelled runs no Open and keeps the draft", async () => {
    const page = await openWriter(harness, { desktop: true });
    await typeAtEnd(page, " more");
    await page.click("#open");
    await page.click('#unsaved button[value="save"]');
    expect(await lastArgs(page, "save_document")).toMatchObject({ saveAs: false });
    await answer(page, "save_document", { value: null });
    await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled);
    expect(await calls(page)).not.toContain("open_document");
    expect(await editorText(page)).toMatch(/ more$/);
    expect(await text(page, "status")).toBe("Unsaved changes");
  });
});

describe("loading", () => {
  test("a load resets the caret label, hides the banners and names the kind by the file's extension", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { document_changed: false } });
    await page.click(".cm-line >> nth=4");
    await page.keyboard.press("End");
    expect(await text(page, "caret")).not.toBe("Ln 1, Col 1");
    await page.evaluate(() => {
      document.getElementById("external")!.hidden = false;
      document.getElementById("import-notice")!.hidden = false;
    });
    await openFile(page, "notes.TXT", "plain");
    expect(await text(page, "caret")).toBe("Ln 1, Col 1");
    expect(await page.isHidden("#external")).toBe(true);
    expect(await page.isHidden("#import-notice")).toBe(true);
    await expect.poll(() => text(page, "count")).toBe("5 characters · Plain text · UTF-8");
    await openFile(page, "notes.md", "md");
    await expect.poll(() => text(page, "count")).toBe("2 characters · Markdown · UTF-8");
  });
});

describe("saving", () => {
  test("the sent text becomes the baseline, even when the user typed on meanwhile", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
    await page.click("#new");
    await typeAtEnd(page, "first");
    await page.click("#save");
    expect(await lastArgs(page, "save_document")).toEqual({ text: "first", saveAs: false });
    // The editor is frozen while the save runs; a later change comes in programmatically.
    await page.evaluate(async () => {
      const { writerEditor } = await load("/src/writer/document/document-state.ts");
      writerEditor().view.dispatch({ changes: { from: 5, insert: " second" } });
    });
    await answer(page, "save_document", { value: opened("notes.md", "ignored", "b".repeat(64)) });
    await expect.poll(() => text(page, "filename")).toBe("notes.md");
    expect(await text(page, "file")).toBe("notes.md");
    expect(await page.evaluate(async () => (await load("/src/page/page-state.ts")).pageState)).toMatchObject({
      bound: true, dirty: true, documentId: "b".repeat(64),
    });
  });

  test("Save as to a new name takes the new identity and reads as saved", async () => {
    const page = await openWriter(harness, { desktop: true });
    await openFile(page, "old.md", "body", "c".repeat(64));
    await page.click("#save-as");
    expect(await lastArgs(page, "save_document")).toEqual({ text: "body", saveAs: true });
    await answer(page, "save_document", { value: opened("new.md", "body", "d".repeat(64)) });
    await expect.poll(() => text(page, "filename")).toBe("new.md");
    expect(await text(page, "status")).toBe("Saved on your device");
    expect(await page.evaluate(async () => (await load("/src/page/page-state.ts")).pageState.documentId)).toBe("d".repeat(64));
  });

  test("a failed save shows its sentence and changes nothing", async () => {
    const page = await openWriter(harness, { desktop: true });
    await openFile(page, "kept.md", "kept");
    await typeAtEnd(page, "!");
    await page.click("#save");
    await answer(page, "save_document", { error: "The file changed on disk since it was opened." });
    await expect.poll(() => text(page, "error")).toBe("The file changed on disk since it was opened.");
    expect(await text(page, "filename")).toBe("kept.md");
    expect(await text(page, "status")).toBe("Unsaved changes");
  });
});

describe("the file on disk", () => {
  test("a change is shown by the banner; Reload on a clean document asks nothing", async () => {
    const page = await openWriter(harness, { desktop: true });
    await openFile(page, "watched.md", "one");
    // The end of the guarded Open checks at once.
    await answer(page, "document_changed", { value: true });
    await page.waitForSelector("#external:not([hidden])");
    await page.click("#reload");
    await answer(page, "reload_document", { value: opened("watched.md", "two") });
    await expect.poll(() => editorText(page)).toBe("two");
    expect(await page.isHidden("#external")).toBe(true);
    expect(await page.isHidden("#unsaved")).toBe(true);
  });

  test("an answer that arrives after a Save began is dropped, also when the save has ended by then", async () => {
    const page = await openWriter(harness, { desktop: true });
    await openFile(page, "race.md", "text");
    await answer(page, "document_changed", { value: false });
    const checkAsked = () => page.waitForFunction(() => window.scriptedHost.waiting.some((call) => call.name === "document_changed"));

    // The next timed check is asked, then a save begins before it answers.
    await checkAsked();
    await page.click("#save");
    await answer(page, "document_changed", { value: true });
    await page.waitForTimeout(100);
    expect(await page.isHidden("#external")).toBe(true);
    await answer(page, "save_document", { value: opened("race.md", "text") });
    // The check at the end of the save is the one that counts.
    await answer(page, "document_changed", { value: true });
    await page.waitForSelector("#external:not([hidden])");

    // A check asked before a save that answers only after the save ended is stale too.
    await page.click("#reload");
    await answer(page, "reload_document", { value: opened("race.md", "text") });
    await answer(page, "document_changed", { value: false });
    await checkAsked();
    await page.click("#save");
    await answer(page, "save_document", { value: opened("race.md", "text") });
    await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled);
    await answer(page, "document_changed", { value: true });
    // Only one check is out at a time, so the next one shows that this answer was taken.
    await checkAsked();
    expect(await page.isHidden("#external")).toBe(true);
  });

  test("the file is checked every 3 seconds", async () => {
    const page = await openWriter(harness, { desktop: true, fakeClock: true });
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await openFile(page, "timed.md", "text");
    await answer(page, "document_changed", { value: false });
    const checks = async () => (await calls(page)).filter((name) => name === "document_changed").length;
    let before = await checks();
    // Every 3-second window holds exactly one timed check, whatever its phase.
    for (let round = 0; round < 3; round++) {
      await page.clock.runFor(3000);
      expect(await checks()).toBe(before + 1);
      await answer(page, "document_changed", { value: false });
      before += 1;
    }
  });

  test("no check is sent while the document is unbound or a dialog is open", async () => {
    const page = await openWriter(harness, { desktop: true });
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.waitForTimeout(3300);
    expect(await calls(page)).not.toContain("document_changed");

    await openFile(page, "bound.md", "x");
    await answer(page, "document_changed", { value: false });
    await typeAtEnd(page, "y");
    await page.click("#new");
    await page.waitForSelector("#unsaved[open]");
    const before = (await calls(page)).length;
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.waitForTimeout(3300);
    expect((await calls(page)).slice(before)).not.toContain("document_changed");
  });
});

describe("in a plain browser", () => {
  test("Open and Save say they need the desktop app and send nothing", async () => {
    const page = await openWriter(harness);
    await page.click("#open");
    await expect.poll(() => text(page, "error")).toBe("Open documents from the desktop app.");
    await page.click("#save");
    await expect.poll(() => text(page, "error")).toBe(
      "Native file saving is available in the desktop app. This browser view is for interface validation.",
    );
  });
});

test("a long name is shortened in the middle, keeps its end in sight and reads whole on hover and to screen readers", async () => {
  const page = await openWriter(harness, { desktop: true });
  const name = "年度计划与季度复盘会议记录（第二版）👨‍👩‍👧‍👦 quarterly planning notes for the whole team, revised.md";
  await openFile(page, name, "# Notes\n", "a".repeat(64));
  for (const id of ["filename", "file"]) {
    const shown = await page.evaluate((id) => {
      const element = document.getElementById(id)!;
      const [start, end] = [...element.children] as HTMLElement[];
      const box = element.getBoundingClientRect();
      const endBox = end!.getBoundingClientRect();
      return {
        text: element.textContent,
        title: element.title,
        cut: start!.scrollWidth > start!.clientWidth,
        end: end!.textContent,
        endInside: endBox.left >= box.left && endBox.right <= box.right + 0.5,
      };
    }, id);
    expect(shown).toEqual({ text: name, title: name, cut: true, end: "revised.md", endInside: true });
  }
});
