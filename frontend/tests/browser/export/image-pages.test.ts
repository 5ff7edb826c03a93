import { execFileSync } from "node:child_process";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { FIXTURE_TIMEOUT_MS, officePdfs, pagedDocument } from "../import/pdf-fixtures";
import { inTempFolder } from "../../tools/temp-folder";

let harness: Harness;
let page: Page;
let pdfs: Awaited<ReturnType<typeof officePdfs>>;

beforeAll(async () => {
  const sources = { "a4.fodt": pagedDocument(30, "A4"), "letter.fodt": pagedDocument(2, "LETTER"), "long.fodt": pagedDocument(31, "A4") };
  [harness, pdfs] = await Promise.all([startHarness(), officePdfs(sources)]);
  page = await harness.open();
}, FIXTURE_TIMEOUT_MS);
afterAll(async () => {
  await harness?.close();
});

/** pagesZip in the page: the ZIP, the progress texts, or the failure. */
function zipPages(pdf: Buffer, abortAtPage = 0): Promise<{ zip?: string; progress: string[]; failure?: string }> {
  return page.evaluate(
    async ({ base64, abortAtPage }) => {
      const { pagesZip } = await load("/src/export/images/image-pages.ts");
      const controller = new AbortController();
      const progress: string[] = [];
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      try {
        const zip: Uint8Array = await pagesZip(bytes, {
          signal: controller.signal,
          progress: (text: string) => {
            progress.push(text);
            if (text.includes(`page ${abortAtPage} of`)) controller.abort();
          },
        });
        let binary = "";
        for (const byte of zip) binary += String.fromCharCode(byte);
        return { zip: btoa(binary), progress };
      } catch (failure) {
        return { progress, failure: (failure as Error).message };
      }
    },
    { base64: pdf.toString("base64"), abortAtPage },
  );
}

/** The entries of a ZIP as unzip lists them, after unzip -t has checked it. */
function checkedEntries(zipBase64: string): Promise<{ name: string; width: number; height: number; bytes: number }[]> {
  return inTempFolder("quorvalex-png-pages-", async (folder) => {
    const file = join(folder, "pages.zip");
    await writeFile(file, Buffer.from(zipBase64, "base64"));
    expect(execFileSync("unzip", ["-t", file]).toString()).toContain("No errors detected");
    const listing = execFileSync("unzip", ["-Z", "-v", file]).toString();
    expect(listing).not.toMatch(/compression method: +(?!none)\S/);
    const names = execFileSync("unzip", ["-Z1", file]).toString().trim().split("\n");
    return names.map((name) => {
      const png = execFileSync("unzip", ["-p", file, name]);
      return { name, width: png.readUInt32BE(16), height: png.readUInt32BE(20), bytes: png.length };
    });
  });
}

describe("PNG pages of a PDF", () => {
  test("30 A4 pages give 30 stored PNG entries in order, each at one and a half times the page size", async () => {
    const result = await zipPages(pdfs["a4.fodt"]!.bytes);
    expect(result.failure).toBeUndefined();
    expect(result.progress[0]).toBe("Rendering image · page 1 of 30");
    const entries = await checkedEntries(result.zip!);
    expect(entries.map((entry) => entry.name)).toEqual(Array.from({ length: 30 }, (_, i) => `page-${String(i + 1).padStart(3, "0")}.png`));
    for (const entry of entries) {
      expect([entry.width, entry.height]).toEqual([893, 1263]);
      expect(entry.width * entry.height).toBeLessThanOrEqual(3_000_000);
    }
  });

  test("Letter pages keep their own size", async () => {
    const entries = await checkedEntries((await zipPages(pdfs["letter.fodt"]!.bytes)).zip!);
    expect(entries.map((entry) => [entry.width, entry.height])).toEqual([[918, 1188], [918, 1188]]);
  });

  test("31 pages fail before any page is drawn, and a cancellation returns no ZIP", async () => {
    expect(await zipPages(pdfs["long.fodt"]!.bytes)).toEqual({ progress: [], failure: "Image export supports up to 30 pages." });
    const cancelled = await zipPages(pdfs["a4.fodt"]!.bytes, 5);
    expect(cancelled.failure).toBe("Conversion cancelled.");
    expect(cancelled.zip).toBeUndefined();
  });

  test("the images format is the PDF writer's pages, on the chosen paper, with its warnings and no page count", async () => {
    const result = await page.evaluate(async () => {
      const { exportSource } = await load("/src/export/export-task.ts");
      const made = await exportSource("# Pages\n\nA *short* document.", "images", { paper: "LETTER" });
      let binary = "";
      for (const byte of made.bytes as Uint8Array) binary += String.fromCharCode(byte);
      return { zip: btoa(binary), warnings: made.warnings, hasPageCount: "pageCount" in made };
    });
    const entries = await checkedEntries(result.zip);
    expect(entries.map((entry) => [entry.name, entry.width, entry.height])).toEqual([["page-001.png", 918, 1188]]);
    expect(result.hasPageCount).toBe(false);
    expect(result.warnings).toContain("Italic emphasis uses the upright PDF font.");
  });
});
