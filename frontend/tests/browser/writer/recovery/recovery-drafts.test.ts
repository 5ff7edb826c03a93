import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";
import { answer, calls, editorText, emit, openWriter, opened, typeAtEnd } from "../writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const UNAVAILABLE = "Draft recovery is unavailable. Save your document to keep your changes.";
// A checkpoint waits 800 ms for the typing to stop before it writes; a busy machine adds to that.
const STORED = { timeout: 10_000 };

declare global {
  interface Window {
    /** Every draft write; a put keeps the record's time, taken when its checkpoint ran. */
    draftWrites: { kind: "put" | "delete"; text?: string; updatedAt?: number }[];
    keyTimes: number[];
  }
}

/** Records every draft write and the time of every key press. */
function recordWrites(): void {
  window.draftWrites = [];
  window.keyTimes = [];
  const { put, delete: remove } = IDBObjectStore.prototype;
  IDBObjectStore.prototype.put = function (value: { text?: string; updatedAt?: number }, key?: IDBValidKey) {
    window.draftWrites.push({ kind: "put", text: value.text, updatedAt: value.updatedAt });
    return put.call(this, value, key);
  };
  IDBObjectStore.prototype.delete = function (query: IDBValidKey | IDBKeyRange) {
    window.draftWrites.push({ kind: "delete" });
    return remove.call(this, query);
  };
  document.addEventListener("keydown", () => window.keyTimes.push(Date.now()), true);
}

const drafts = (page: Page) =>
  page.evaluate(async () => (await load("/src/writer/recovery/drafts-store.ts")).listDrafts()) as Promise<
    { id: string; name: string; text: string; updatedAt: number }[]
  >;

const pageId = (page: Page) => page.evaluate(async () => (await load("/src/writer/recovery/checkpoint.ts")).recoveryPageId);

/** Stores drafts as an earlier page left them, then starts the page again. */
async function withOldDrafts(page: Page, records: { id: string; name: string; text: string; updatedAt: number }[]) {
  await page.evaluate(async (records) => {
    const { putDraft } = await load("/src/writer/recovery/drafts-store.ts");
    for (const record of records) await putDraft(record);
  }, records);
  await page.reload();
  await page.waitForSelector(".cm-content");
}

const writes = (page: Page) => page.evaluate(() => window.draftWrites);

describe("checkpoints", () => {
  test("steady typing checkpoints about every 2 seconds, and once 800 ms after the last key", async () => {
    // On the page's own clock, which moves only as the test says: a key every 100 ms for 5 s.
    const page = await openWriter(harness, { before: recordWrites, fakeClock: true });
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.click(".cm-content");
    await page.keyboard.press("Control+End");
    await page.evaluate(() => { window.draftWrites = []; window.keyTimes = []; });
    for (let key = 0; key < 50; key++) {
      await page.keyboard.press("x");
      await page.clock.runFor(100);
    }
    await page.clock.runFor(1500);
    await expect.poll(() => page.evaluate(() => window.draftWrites.length)).toBe(3);
    const { writes, keys } = await page.evaluate(() => ({ writes: window.draftWrites, keys: window.keyTimes }));
    expect(keys).toHaveLength(50);
    expect(keys[49] - keys[0]).toBe(4900);
    // At the deadline 2,000 ms after the first key of each burst, then 800 ms after the last,
    // each with the text typed by then.
    expect(writes.map((write) => [write.kind, write.updatedAt! - keys[0], write.text!.match(/x*$/)![0].length])).toEqual([
      ["put", 2000, 20],
      ["put", 4000, 40],
      ["put", 5700, 50],
    ]);
  });

  test("a composition holds the checkpoint back until it ends", async () => {
    const page = await openWriter(harness, { before: recordWrites, fakeClock: true });
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await typeAtEnd(page, "a");
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "ni", selectionStart: 2, selectionEnd: 2 });
    expect(await page.evaluate(async () => (await load("/src/writer/document/document-state.ts")).composing())).toBe(true);
    await page.evaluate(() => { window.draftWrites = []; });
    // Well past both the idle time and the deadline.
    await page.clock.runFor(5000);
    expect(await writes(page)).toEqual([]);
    await cdp.send("Input.insertText", { text: "你" });
    // Past the composition's end and the idle period in which the text is copied.
    await page.clock.runFor(100);
    await expect.poll(async () => (await writes(page)).length).toBe(1);
    expect((await writes(page))[0].text).toMatch(/a你$/);
  });

  test("each checkpoint decides when it is asked, and its writes keep their order", async () => {
    const page = await openWriter(harness, { before: recordWrites });
    const result = await page.evaluate(async () => {
      const { checkpointDraft } = await load("/src/writer/recovery/checkpoint.ts");
      const { writerEditor } = await load("/src/writer/document/document-state.ts");
      const { listDrafts } = await load("/src/writer/recovery/drafts-store.ts");
      const view = writerEditor().view;
      window.draftWrites = [];
      view.dispatch({ changes: { from: 0, insert: "x".repeat(200_000) } });
      void checkpointDraft();
      view.dispatch({ changes: { from: 0, to: 200_000 } });
      await checkpointDraft();
      return { kinds: window.draftWrites.map((write) => write.kind), stored: await listDrafts() };
    });
    expect(result).toEqual({ kinds: ["put", "delete"], stored: [] });
  });

  test("a large text copied in idle time between keystrokes is stored as it stood when its checkpoint was asked for", async () => {
    const page = await openWriter(harness, { before: recordWrites });
    // Slices of the copy end in the middle of surrogate pairs and of lines.
    const text = "a" + "line with 😀 and ü\n".repeat(30_000);
    const typed = await page.evaluate(async (text) => {
      const { writerEditor } = await load("/src/writer/document/document-state.ts");
      const { checkpointScheduler } = await load("/src/writer/recovery/checkpoint.ts");
      const view = writerEditor().view;
      window.draftWrites = [];
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
      checkpointScheduler.flush();
      // Typing goes on while the copy runs.
      view.dispatch({ changes: { from: 0, insert: "later " } });
      return view.state.doc.toString();
    }, text);
    // The first write holds the text of its checkpoint; the one after the typing, the text typed.
    await expect.poll(async () => (await writes(page)).length, STORED).toBe(2);
    expect((await writes(page)).map((write) => [write.kind, write.text === text, write.text === typed]))
      .toEqual([["put", true, false], ["put", false, true]]);
    expect((await drafts(page)).map((draft) => draft.text === typed)).toEqual([true]);
  });

  test("saving removes the page's draft, and undoing back to the saved text removes it again", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
    await page.click("#new");
    await typeAtEnd(page, "draft");
    const id = await pageId(page);
    await expect.poll(() => drafts(page), STORED).toMatchObject([{ id, name: "Untitled.md", text: "draft" }]);
    await page.click("#save");
    await answer(page, "save_document", { value: opened("saved.md", "draft") });
    await expect.poll(() => drafts(page), STORED).toEqual([]);

    await typeAtEnd(page, "!");
    await expect.poll(() => drafts(page), STORED).toMatchObject([{ id, name: "saved.md", text: "draft!" }]);
    await page.keyboard.press("Backspace");
    await expect.poll(() => drafts(page), STORED).toEqual([]);
  });
});

test("the page id is a random UUID, also where the page has no secure context", async () => {
  const plain = await openWriter(harness, {
    before: () => { Object.defineProperty(Crypto.prototype, "randomUUID", { value: undefined }); },
  });
  const secure = await openWriter(harness);
  const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  const ids = [await pageId(plain), await pageId(secure)];
  expect(ids[0]).toMatch(uuid);
  expect(ids[1]).toMatch(uuid);
  expect(ids[0]).not.toBe(ids[1]);
});

describe("the recovery banner", () => {
  test("offers the newest other draft; Restore brings it back unsaved, then deletes the old copy and offers the next", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { new_document: null } });
    await withOldDrafts(page, [
      { id: "older", name: "plan", text: "older text", updatedAt: Date.UTC(2026, 0, 2) },
      { id: "newest", name: "notes.md", text: "newest text", updatedAt: Date.UTC(2026, 0, 3) },
    ]);
    await page.waitForSelector("#recovery:not([hidden])");
    expect(await page.textContent("#recovery-details")).toMatch(/^notes\.md · /);

    await page.click("#recover-draft");
    await expect.poll(() => page.textContent("#recovery-details")).toMatch(/^plan · /);
    expect(await editorText(page)).toBe("newest text");
    expect(await page.textContent("#filename")).toBe("notes-recovered.md");
    expect(await page.textContent("#status")).toBe("Unsaved changes");
    expect(await calls(page)).toContain("new_document");
    const id = await pageId(page);
    expect((await drafts(page)).map((draft) => draft.id).sort()).toEqual([id, "older"].sort());

    // The second restore asks first: the restored text is unsaved.
    await page.click("#recover-draft");
    await page.click('#unsaved button[value="discard"]');
    await page.waitForSelector("#recovery", { state: "hidden" });
    expect(await page.textContent("#filename")).toBe("plan-recovered.md");
    expect((await drafts(page)).map((draft) => draft.id)).toEqual([id]);
  });

  test.each(["put", "getAll"] as const)("a failing %s during Restore keeps the old draft and shows the sentence", async (failing) => {
    const page = await openWriter(harness);
    await withOldDrafts(page, [{ id: "old", name: "kept.md", text: "old text", updatedAt: Date.now() }]);
    await page.waitForSelector("#recovery:not([hidden])");
    await page.evaluate((failing) => {
      const prototype = IDBObjectStore.prototype as unknown as Record<string, unknown>;
      const working = prototype[failing];
      prototype[failing] = () => {
        prototype[failing] = working;
        throw new DOMException("Storage is full.", "QuotaExceededError");
      };
    }, failing);
    await page.click("#recover-draft");
    await expect.poll(() => page.textContent("#error")).toBe(UNAVAILABLE);
    expect(await editorText(page)).toBe("old text");
    expect(await drafts(page)).toContainEqual(expect.objectContaining({ id: "old", text: "old text" }));
  });

  test("Later hides the banner and the same draft is offered at the next start", async () => {
    const page = await openWriter(harness);
    await withOldDrafts(page, [{ id: "later", name: "later.md", text: "t", updatedAt: Date.now() }]);
    await page.click("#recovery-later");
    expect(await page.isHidden("#recovery")).toBe(true);
    await page.reload();
    await page.waitForSelector("#recovery:not([hidden])");
    expect(await page.textContent("#recovery-details")).toMatch(/^later\.md · /);
  });
});

describe("closing the window", () => {
  test("unsaved changes ask first; once allowed, the draft goes, the caret is kept, and the program ends", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { document_changed: false, close_app: null } });
    await page.click("#open");
    await answer(page, "open_document", { value: opened("close.md", "line one\nline two") });
    await typeAtEnd(page, "!");
    await expect.poll(() => drafts(page), STORED).toHaveLength(1);

    await emit(page, "request-close");
    await page.click('#unsaved button[value="cancel"]');
    await page.waitForTimeout(200);
    expect(await calls(page)).not.toContain("close_app");

    await emit(page, "request-close");
    await page.click('#unsaved button[value="discard"]');
    await expect.poll(() => calls(page)).toContain("close_app");
    expect(await drafts(page)).toEqual([]);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("quorvalex-writer-resume-v1")!));
    expect(stored.items[0]).toMatchObject({ documentId: "a".repeat(64), line: 2, column: 10 });
  });

  test("a store that cannot be opened holds the window once with the sentence; the next close asks and ends", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { close_app: null } });
    await page.evaluate(() => {
      IDBFactory.prototype.open = function () {
        const request = {
          error: new DOMException("Internal error opening backing store for indexedDB.open.", "UnknownError"),
          onerror: null as ((event: Event) => void) | null,
        };
        setTimeout(() => request.onerror?.(new Event("error")));
        return request as unknown as IDBOpenDBRequest;
      };
    });
    await emit(page, "request-close");
    await expect.poll(() => page.textContent("#error")).toBe(UNAVAILABLE);
    expect(await calls(page)).not.toContain("close_app");

    await typeAtEnd(page, "!");
    await emit(page, "request-close");
    await page.click('#unsaved button[value="discard"]');
    await expect.poll(() => calls(page)).toContain("close_app");
  });
});
