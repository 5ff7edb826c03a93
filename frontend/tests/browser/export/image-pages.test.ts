import { execFileSync } from "node:child_process";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { FIXTURE_TIMEOUT_MS, officePdfs, pagedDocument } from "../import/pdf-fixtures";
import { rawPdf, streamObject } from "../../tools/pdf-bytes";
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

/** `pages` A4 pages that each show the one JPEG of `size` pixels over the whole page. */
function repeatedPicturePdf(jpeg: Buffer, size: { width: number; height: number }, pages: number): Buffer {
  const kids = Array.from({ length: pages }, (_, i) => `${5 + i} 0 R`).join(" ");
  const page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 3 0 R >> >> /Contents 4 0 R >>";
  return rawPdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    `<< /Type /Pages /Kids [${kids}] /Count ${pages} >>`,
    streamObject(`/Type /XObject /Subtype /Image /Width ${size.width} /Height ${size.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode`, jpeg),
    streamObject("", Buffer.from("q 595 0 0 842 0 0 cm /Im0 Do Q")),
    ...Array<string>(pages).fill(page),
  ]);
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

  test("pages of noise pass 15 MiB of pictures before their end and fail with its sentence, without a ZIP", async () => {
    const size = { width: 893, height: 1263 };
    // A JPEG of noise, drawn by the browser: pictures of its pages stay large.
    const jpeg = await page.evaluate(async ({ width, height }) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext("2d")!;
      const image = context.createImageData(width, height);
      let seed = 7;
      for (let i = 0; i < image.data.length; i++) {
        seed = (seed * 1_103_515_245 + 12_345) >>> 0;
        image.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
      }
      context.putImageData(image, 0, 0);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg", quality: 1 })).arrayBuffer());
      let binary = "";
      for (const byte of bytes) binary += String.fromCharCode(byte);
      return btoa(binary);
    }, size);
    const result = await zipPages(repeatedPicturePdf(Buffer.from(jpeg, "base64"), size, 20));
    expect(result.failure).toBe("Image pages exceed 15 MiB. Export fewer pages.");
    expect(result.zip).toBeUndefined();
    expect(result.progress.at(-1)).not.toBe("Rendering image · page 20 of 20");
  }, 120_000);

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
