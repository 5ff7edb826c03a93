// The Export dialog on the real page with a scripted desktop host.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { answer, calls, lastArgs, openWriter, opened } from "../writer/writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const HISTORY_KEY = "quorvalex.export-history.v1";
const text = (page: Page, id: string) => page.textContent(`#${id}`);
const hidden = (page: Page, id: string) => page.evaluate((id) => document.getElementById(id)!.hidden, id);

async function withDocument(page: Page, name: string, body: string): Promise<void> {
  await page.click("#open");
  await answer(page, "open_document", { value: opened(name, body) });
  await page.waitForFunction((name) => document.getElementById("filename")!.textContent === name, name);
}

async function startExport(page: Page, format: string): Promise<void> {
  await page.click("#export");
  await page.waitForSelector("#export-dialog[open]");
  await page.selectOption("#export-format", format);
  await page.click("#export-start");
}

const idle = (page: Page) =>
  page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#export-start")!.disabled);

describe("an export run", () => {
  test("writes the page, saves it through export_document as bytes, records it and opens it", async () => {
    const page = await openWriter(harness, { desktop: true });
    await withDocument(page, "notes.md", "# Notes\n\nInline $x^2$ and 中文.\n");
    await startExport(page, "html");
    const args = await lastArgs(page, "export_document");
    expect(args).toMatchObject({ format: "html", name: "notes.md" });
    const sent = await page.evaluate(() => {
      const bytes = window.scriptedHost.calls.find((call) => call.name === "export_document")!.args.bytes;
      return {
        isBytes: bytes instanceof Uint8Array,
        length: (bytes as Uint8Array).length,
        page: new TextDecoder().decode(bytes as Uint8Array),
      };
    });
    expect(sent.isBytes).toBe(true);
    expect(sent.page).toMatch(/^<!doctype html>.*<h1 id="notes" tabindex="-1">Notes<\/h1>.*<math.*中文/s);
    // While the save dialog is open, Escape neither closes the dialog nor stops the save.
    await page.keyboard.press("Escape");
    expect(await page.evaluate(() => document.querySelector<HTMLDialogElement>("#export-dialog")!.open)).toBe(true);
    await answer(page, "export_document", { value: "/home/me/notes-export.html" });
    await idle(page);

    const kib = (sent.length / 1024).toFixed(1);
    expect(await text(page, "export-message")).toBe(`Exported to /home/me/notes-export.html. ${kib} KiB.`);
    expect(await hidden(page, "export-actions")).toBe(false);
    const stored = await page.evaluate((key) => localStorage.getItem(key)!, HISTORY_KEY);
    const records = JSON.parse(stored);
    expect(records).toHaveLength(1);
    expect(Object.keys(records[0])).toEqual(["path", "format", "createdAt", "bytes", "warnings"]);
    expect(records[0]).toMatchObject({ path: "/home/me/notes-export.html", format: "html", bytes: sent.length, warnings: [] });
    expect(records[0].createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    await page.click("#open-export-file");
    expect(await lastArgs(page, "open_export_file")).toEqual({ path: "/home/me/notes-export.html" });
    await page.click("#open-export-folder");
    expect(await lastArgs(page, "open_export_folder")).toEqual({ path: "/home/me/notes-export.html" });
    await answer(page, "open_export_folder", { error: "The exported file is no longer available." });
    await expect.poll(() => text(page, "error")).toBe("The exported file is no longer available.");

    await page.click("#view-export-history");
    await page.waitForSelector("#export-history-dialog[open]");
    expect(await hidden(page, "export-history-empty")).toBe(true);
    const row = await page.textContent("#export-history-list li .history-text span");
    expect(row).toMatch(new RegExp(`  ·  notes-export\\.html  ·  HTML · ${kib.replace(".", "\\.")} KiB$`));
    await page.click("#export-history-list li >> text=Open file");
    expect(await lastArgs(page, "open_export_file", 2)).toEqual({ path: "/home/me/notes-export.html" });
  });

  test("a cancelled save and a refused one record nothing; notes follow the format", async () => {
    // The picture cannot be read: it stays a reference.
    const page = await openWriter(harness, { desktop: true, answers: { read_writer_images: [["p.png", null]] } });
    await withDocument(page, "Untitled.md", "Price $5 and $6.\n\n![p](p.png)\n");
    await page.click("#export");
    await page.waitForSelector("#export-dialog[open]");
    expect(await hidden(page, "pdf-options")).toBe(false);
    await page.selectOption("#export-format", "txt");
    expect(await hidden(page, "pdf-options")).toBe(true);
    // The notes come with their own chunk: the first ones may arrive after the change.
    await expect.poll(() => text(page, "export-preflight")).toBe(
      "Before export: Math notation is kept as source text in this format. Use HTML, PDF or DOCX for rendered equations. " +
        "Images are represented by captions in this format. Plain text keeps content and link URLs; formatting is removed.",
    );
    await page.selectOption("#export-format", "md");
    await expect.poll(() => hidden(page, "export-preflight")).toBe(true);

    await page.click("#export-start");
    await answer(page, "export_document", { value: null });
    await idle(page);
    expect(await text(page, "export-message")).toBe("Export cancelled. Your draft is unchanged.");

    await page.click("#export-start");
    await answer(page, "export_document", { error: "A file with that name already exists. Choose a different filename." });
    await idle(page);
    expect(await text(page, "export-message")).toBe("A file with that name already exists. Choose a different filename.");
    expect(await hidden(page, "export-actions")).toBe(true);
    expect(await hidden(page, "error")).toBe(true);
    expect(await page.evaluate((key) => localStorage.getItem(key), HISTORY_KEY)).toBeNull();

    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector<HTMLDialogElement>("#export-dialog")!.open);
  });

  test("a plain browser exports nothing", async () => {
    const page = await openWriter(harness);
    await startExport(page, "html");
    await idle(page);
    expect(await text(page, "export-message")).toBe("Export files from the desktop app.");
  });
});

describe("cancelling a PDF conversion", () => {
  /** Every PDF worker the page starts takes its request and is still writing when the user stops it. */
  function holdWorkers(): void {
    const Original = window.Worker;
    const seen = window as unknown as { started: number; stopped: number };
    seen.started = 0;
    seen.stopped = 0;
    window.Worker = class extends Original {
      private readonly pdf: boolean;
      constructor(...args: ConstructorParameters<typeof Worker>) {
        super(...args);
        this.pdf = String(args[0]).includes("pdf.worker");
        if (this.pdf) seen.started++;
      }
      override postMessage(message: unknown, options?: StructuredSerializeOptions | Transferable[]): void {
        if (!this.pdf) super.postMessage(message, options as StructuredSerializeOptions);
      }
      override terminate(): void {
        if (this.pdf) seen.stopped++;
        super.terminate();
      }
    };
  }
  const workers = (page: Page) => page.evaluate(() => {
    const seen = window as unknown as { started: number; stopped: number };
    return [seen.started, seen.stopped];
  });
  const converting = (page: Page, started: number) =>
    page.waitForFunction(
      (started) => (window as unknown as { started: number }).started === started && !document.querySelector<HTMLButtonElement>("#export-stop")!.disabled,
      started,
    );
  const dialogOpen = (page: Page) => page.evaluate(() => document.querySelector<HTMLDialogElement>("#export-dialog")!.open);

  test("Cancel conversion and Escape stop the worker, keep the dialog open and save nothing; Escape when idle closes it", async () => {
    const page = await openWriter(harness, { desktop: true, before: holdWorkers });
    await withDocument(page, "report.md", "# Report\n\nText.\n");
    await startExport(page, "pdf");
    await converting(page, 1);
    expect(await text(page, "export-message")).toBe("Preparing your copy…");
    await page.click("#export-stop");
    await idle(page);
    expect(await text(page, "export-message")).toBe("Conversion cancelled.");
    expect([await dialogOpen(page), await workers(page)]).toEqual([true, [1, 1]]);
    expect(await page.evaluate(() => document.querySelector<HTMLButtonElement>("#export-stop")!.disabled)).toBe(true);

    await page.click("#export-preview");
    await converting(page, 2);
    await page.keyboard.press("Escape");
    await idle(page);
    expect(await text(page, "export-message")).toBe("Conversion cancelled.");
    expect([await dialogOpen(page), await workers(page)]).toEqual([true, [2, 2]]);
    expect(await hidden(page, "pdf-preview")).toBe(true);
    expect(await calls(page)).not.toContain("export_document");

    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector<HTMLDialogElement>("#export-dialog")!.open);
    expect(await page.evaluate((key) => localStorage.getItem(key), HISTORY_KEY)).toBeNull();
  });
});

describe("the stored history", () => {
  const record = (n: number) => ({ path: `/out/r${n}.pdf`, format: "pdf", createdAt: "2026-01-02T03:04:05.000Z", bytes: 2048, pageCount: n === 1 ? 1 : 3, warnings: [] });

  async function rows(stored: string): Promise<{ empty: boolean; rows: string[]; paths: string[] }> {
    const page = await openWriter(harness, {
      desktop: true,
      before: new Function(`localStorage.setItem(${JSON.stringify(HISTORY_KEY)}, ${JSON.stringify(stored)});`) as () => void,
    });
    await page.click("#export-history");
    await page.waitForSelector("#export-history-dialog[open]");
    return page.evaluate(() => ({
      empty: !document.getElementById("export-history-empty")!.hidden,
      rows: [...document.querySelectorAll("#export-history-list li .history-text span")].map((e) => e.textContent!),
      paths: [...document.querySelectorAll("#export-history-list li .history-path")].map((e) => e.textContent!),
    }));
  }

  test("keeps the first 50 valid entries in their stored order", async () => {
    const stored = [{ path: "/out/bad.pdf", format: "pdf" }, "text", null, ...Array.from({ length: 60 }, (_, i) => record(i + 1))];
    const shown = await rows(JSON.stringify(stored));
    expect(shown.empty).toBe(false);
    expect(shown.rows).toHaveLength(50);
    expect(shown.rows[0]).toMatch(/  ·  r1\.pdf  ·  PDF · 1 page · 2\.0 KiB$/);
    expect(shown.rows[1]).toMatch(/  ·  r2\.pdf  ·  PDF · 3 pages · 2\.0 KiB$/);
    expect(shown.paths[49]).toBe("/out/r50.pdf");
  });

  test("a stored object or broken text reads as an empty history", async () => {
    for (const stored of ['{"path":"/a.pdf"}', "[{", '"text"']) {
      expect(await rows(stored)).toEqual({ empty: true, rows: [], paths: [] });
    }
  });
});
