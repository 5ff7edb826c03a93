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

/**
 * Records every write of a draft record and the time of every key press. A long text's parts
 * are put first, then the record that names them: that record's write carries their text.
 */
function recordWrites(): void {
  window.draftWrites = [];
  window.keyTimes = [];
  const parts = new Map<number, string[]>();
  const { put, delete: remove } = IDBObjectStore.prototype;
  type Written = { text?: string; updatedAt?: number; generation?: number; index?: number; parts?: { generation: number } };
  IDBObjectStore.prototype.put = function (value: Written, key?: IDBValidKey) {
    if (this.name === "draft-parts") {
      if (!parts.has(value.generation!)) parts.set(value.generation!, []);
      parts.get(value.generation!)![value.index!] = value.text!;
    } else {
      const text = value.text ?? parts.get(value.parts!.generation)!.join("");
      window.draftWrites.push({ kind: "put", text, updatedAt: value.updatedAt });
    }
    return put.call(this, value, key);
  };
  IDBObjectStore.prototype.delete = function (query: IDBValidKey | IDBKeyRange) {
    if (this.name === "drafts") window.draftWrites.push({ kind: "delete" });
    return remove.call(this, query);
  };
  // The user's keys only: the editing warm-up sends keys of its own to an editor out of sight.
  document.addEventListener("keydown", (event) => event.isTrusted && window.keyTimes.push(Date.now()), true);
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

  test("a long draft is stored in parts and read back whole; a short one and a removal leave no parts behind", async () => {
    const page = await openWriter(harness);
    const result = await page.evaluate(async () => {
      const { deleteDraft, listDrafts, PART_LENGTH, putDraft } = await load("/src/writer/recovery/drafts-store.ts");
      const partCount = () => new Promise<number>((resolve, reject) => {
        const request = indexedDB.open("quorvalex-recovery-v1");
        request.onsuccess = () => {
          const count = request.result.transaction("draft-parts").objectStore("draft-parts").count();
          count.onsuccess = () => { request.result.close(); resolve(count.result); };
          count.onerror = () => reject(count.error);
        };
      });
      // One letter first, so the parts end inside surrogate pairs.
      const long = "a" + "😀".repeat(PART_LENGTH * 1.5) + "x";
      const header = { id: "long", name: "long.md", updatedAt: 1 };
      await putDraft({ ...header, text: long });
      const stored = { parts: await partCount(), same: (await listDrafts()).some((draft: unknown) => (draft as { text: string }).text === long) };
      await putDraft({ ...header, text: "x" + long });
      const again = { parts: await partCount(), same: (await listDrafts()).some((draft: unknown) => (draft as { text: string }).text === "x" + long) };
      await putDraft({ ...header, text: "short" });
      const short = { parts: await partCount(), texts: (await listDrafts()).map((draft: unknown) => (draft as { text: string }).text) };
      await putDraft({ ...header, text: long });
      await deleteDraft("long");
      return { stored, again, short, removed: { parts: await partCount(), drafts: (await listDrafts()).length } };
    });
    expect(result).toEqual({
      stored: { parts: 4, same: true },
      again: { parts: 4, same: true },
      short: { parts: 0, texts: ["short"] },
      removed: { parts: 0, drafts: 0 },
    });
  });

  test("drafts stored by the first version of the database are read after its upgrade, and long ones go in parts there", async () => {
    const page = await openWriter(harness);
    const result = await page.evaluate(async () => {
      const { listDrafts, PART_LENGTH, putDraft } = await load("/src/writer/recovery/drafts-store.ts");
      const done = (request: IDBRequest | IDBTransaction) => new Promise((resolve, reject) => {
        if (request instanceof IDBTransaction) request.oncomplete = resolve; else request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      await done(indexedDB.deleteDatabase("quorvalex-recovery-v1"));
      const opening = indexedDB.open("quorvalex-recovery-v1", 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore("drafts", { keyPath: "id" });
      const database = (await done(opening)) as IDBDatabase;
      const transaction = database.transaction("drafts", "readwrite");
      transaction.objectStore("drafts").put({ id: "old", name: "old.md", text: "kept", updatedAt: 1 });
      await done(transaction);
      database.close();
      const before = await listDrafts();
      const long = "b".repeat(PART_LENGTH * 2);
      await putDraft({ id: "new", name: "new.md", text: long, updatedAt: 2 });
      const after = (await listDrafts()) as { id: string; text: string }[];
      return { before, after: after.map((draft) => [draft.id, draft.text === long || draft.text]) };
    });
    expect(result).toEqual({
      before: [{ id: "old", name: "old.md", text: "kept", updatedAt: 1 }],
      after: [["new", true], ["old", "kept"]],
    });
  });

  test("parts stored without the record that names them (the page ended on the way) leave the draft as it was", async () => {
    const page = await openWriter(harness);
    const result = await page.evaluate(async () => {
      const { listDrafts, PART_LENGTH, putDraft, putDraftInParts } = await load("/src/writer/recovery/drafts-store.ts");
      const header = { id: "kept", name: "kept.md", updatedAt: 1 };
      const first = "a".repeat(PART_LENGTH * 3);
      await putDraft({ ...header, text: first });
      const failed = await putDraftInParts({ ...header, updatedAt: 2 }, async (store: (part: string) => void) => {
        store("b".repeat(PART_LENGTH));
        store("b".repeat(PART_LENGTH));
        throw new Error("ended");
      }).then(() => "stored", (error: Error) => error.message);
      const drafts = (await listDrafts()) as { text: string; updatedAt: number }[];
      return { failed, drafts: drafts.map((draft) => [draft.text === first, draft.updatedAt]) };
    });
    expect(result).toEqual({ failed: "ended", drafts: [[true, 1]] });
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
