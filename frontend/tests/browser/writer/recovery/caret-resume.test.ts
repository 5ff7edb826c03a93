import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";
import { answer, openWriter, opened } from "../writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const STORE_KEY = "quorvalex-writer-resume-v1";
const id = (digit: string) => digit.repeat(64);

function storeItems(page: Page, items: unknown[]): Promise<void> {
  return page.evaluate(({ key, items }) => localStorage.setItem(key, JSON.stringify({ version: 1, items })), { key: STORE_KEY, items });
}

describe("caret memory", () => {
  test("reading keeps only well-formed items", async () => {
    const page = await openWriter(harness);
    const good = { documentId: id("A"), line: 3, column: 2, updatedAt: 5 };
    await storeItems(page, [
      { documentId: id("b"), line: 0, column: 1, updatedAt: 1 },
      { documentId: id("c"), line: 2, column: 1.5, updatedAt: 1 },
      { documentId: "d".repeat(63), line: 2, column: 1, updatedAt: 1 },
      { documentId: id("e"), line: 2, column: 1, updatedAt: "1" },
      good,
    ]);
    const read = await page.evaluate(async (ids) => {
      const { readCaret } = await load("/src/writer/recovery/caret-memory.ts");
      return ids.map((documentId: string) => readCaret(documentId) ?? null);
    }, [id("b"), id("c"), "d".repeat(63), id("e"), id("A"), id("a")]);
    expect(read).toEqual([null, null, null, null, good, null]);

    for (const damaged of ["not json", "[]", '{"version":2,"items":[]}', '{"version":1,"items":{}}']) {
      await page.evaluate(({ key, damaged }) => localStorage.setItem(key, damaged), { key: STORE_KEY, damaged });
      expect(await page.evaluate(async (documentId) => (await load("/src/writer/recovery/caret-memory.ts")).readCaret(documentId) ?? null, id("A"))).toBeNull();
    }
  });

  test("remembering refuses bad input, moves a document to the front and keeps 50", async () => {
    const page = await openWriter(harness);
    const result = await page.evaluate(async () => {
      const { rememberCaret } = await load("/src/writer/recovery/caret-memory.ts");
      const refused = [rememberCaret("x", 1, 1), rememberCaret("f".repeat(64), 0, 1), rememberCaret("f".repeat(64), 1, 2.5)];
      for (let n = 0; n < 51; n++) rememberCaret(n.toString(16).padStart(64, "0"), n + 1, 1);
      rememberCaret((1).toString(16).padStart(64, "0"), 9, 9);
      return { refused, stored: JSON.parse(localStorage.getItem("quorvalex-writer-resume-v1")!) };
    });
    expect(result.refused).toEqual([false, false, false]);
    expect(result.stored.version).toBe(1);
    expect(result.stored.items).toHaveLength(50);
    expect(result.stored.items[0]).toMatchObject({ documentId: "1".padStart(64, "0"), line: 9, column: 9 });
    const ids = result.stored.items.map((item: { documentId: string }) => item.documentId);
    expect(ids).not.toContain("0".padStart(64, "0"));
    expect(ids).toContain("32".padStart(64, "0"));
  });
});

describe("resuming", () => {
  async function openRemembered(page: Page, text: string, remembered: { line: number; column: number }) {
    await storeItems(page, [{ documentId: id("a"), ...remembered, updatedAt: Date.now() }]);
    await page.click("#open");
    await answer(page, "open_document", { value: opened("resume.md", text) });
  }

  /** The render that the load and the switch asked for has come back and been applied. */
  async function previewSettled(page: Page, characters: string) {
    await expect.poll(() => page.textContent("#count")).toBe(`${characters} · Markdown · UTF-8`);
    await expect.poll(() => page.textContent("#preview-status")).toBe("");
  }

  test("the remembered caret comes back, its column limited to the line; the message stays until the user types", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { document_changed: false } });
    await openRemembered(page, "one\ntwo\nthree", { line: 2, column: 40 });
    await expect.poll(() => page.textContent("#status")).toBe("Resumed at line 2.");
    await previewSettled(page, "13 characters");
    expect(await page.textContent("#status")).toBe("Resumed at line 2.");
    const head = await page.evaluate(async () => (await load("/src/writer/document/document-state.ts")).caretPosition());
    expect(head).toEqual({ line: 2, column: 4 });
    expect(await page.textContent("#caret")).toBe("Ln 2, Col 4");
    await page.keyboard.type("!");
    await expect.poll(() => page.textContent("#status")).toBe("Unsaved changes");
  });

  test("a document remembered while Read view shows switches to Split", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { document_changed: false } });
    await page.click('.modes button[data-mode="read"]');
    await openRemembered(page, "a\nb\nc\nd", { line: 4, column: 1 });
    await expect.poll(() => page.textContent("#status")).toBe("Resumed at line 4.");
    await previewSettled(page, "7 characters");
    expect(await page.textContent("#preview")).toContain("d");
    expect(await page.textContent("#status")).toBe("Resumed at line 4.");
    expect(await page.getAttribute('.modes button[data-mode="split"]', "aria-pressed")).toBe("true");
    expect(await page.getAttribute("#panes", "data-mode")).toBe("split");
  });

  test("a line beyond the document's end is not restored", async () => {
    const page = await openWriter(harness, { desktop: true, answers: { document_changed: false } });
    await openRemembered(page, "only\nlines", { line: 3, column: 1 });
    await page.waitForTimeout(200);
    expect(await page.textContent("#status")).toBe("Saved on your device");
    expect(await page.evaluate(async () => (await load("/src/writer/document/document-state.ts")).caretPosition())).toEqual({ line: 1, column: 1 });
  });
});
