// "Preview PDF" in the Export dialog with the real PDF writer: the preview, its review and a
// save that reuses the previewed bytes.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { answer, calls, lastArgs, openWriter, opened } from "../writer/writer-page";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const text = (page: Page, id: string) => page.textContent(`#${id}`);
const idle = (page: Page) => page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#export-start")!.disabled);

/** The desktop Writer with a document (a clean one-page one unless given) previewed as PDF in the Export dialog. */
async function previewedDocument(body = "# Field Report\n\nThe team counted every nest on the ridge.\n"): Promise<Page> {
  const page = await openWriter(harness, { desktop: true });
  await page.click("#open");
  await answer(page, "open_document", { value: opened("field.md", body) });
  await page.waitForFunction(() => document.getElementById("filename")!.textContent === "field.md");
  await page.click("#export");
  await page.waitForSelector("#export-dialog[open]");
  await page.selectOption("#export-format", "pdf");
  await page.click("#export-preview");
  await idle(page);
  return page;
}

test("a clean document previews without issues, and saving it sends the previewed PDF without a second conversion", async () => {
  const page = await previewedDocument();
  expect(await text(page, "export-message")).toMatch(/^PDF preview · 1 pages · \d+\.\d KiB\. Nothing saved\.$/);
  expect(await page.evaluate(() => ["pdf-preview", "pdf-review", "pdf-content-review"].map((id) => document.getElementById(id)!.hidden))).toEqual([false, false, false]);
  expect(await page.textContent("#pdf-review summary")).toBe("Layout review · 1 of 1 pages checked · 0 possible issues");
  expect(await page.textContent("#pdf-content-review summary")).toMatch(/^Content comparison · (\d+) of \1 text fragments located · 0 not located$/);

  const callsBefore = (await calls(page)).length;
  // Every conversion starts a worker: count the ones the save starts.
  await page.evaluate(() => {
    const Original = window.Worker;
    (window as unknown as { workersMade: number }).workersMade = 0;
    window.Worker = class extends Original {
      constructor(...args: ConstructorParameters<typeof Worker>) {
        super(...args);
        (window as unknown as { workersMade: number }).workersMade++;
      }
    };
  });
  await page.click("#export-start");
  const args = (await lastArgs(page, "export_document")) as { format: string; bytes: unknown };
  expect(args.format).toBe("pdf");
  const sent = await page.evaluate(() => {
    const bytes = window.scriptedHost.calls.find((call) => call.name === "export_document")!.args.bytes as Uint8Array;
    return { length: bytes.length, head: new TextDecoder().decode(bytes.subarray(0, 5)) };
  });
  expect(sent.head).toBe("%PDF-");
  await answer(page, "export_document", { value: "/home/me/field.pdf" });
  await idle(page);
  expect(await text(page, "export-message")).toMatch(/^Exported to \/home\/me\/field\.pdf\. PDF · 1 pages · \d+\.\d MiB\.$/);
  // One save; the page's own periodic checks may call the host meanwhile.
  expect((await calls(page)).slice(callsBefore).filter((name) => name === "export_document")).toEqual(["export_document"]);
  expect(await page.evaluate(() => (window as unknown as { workersMade: number }).workersMade)).toBe(0);

  // A new paper drops the preview.
  await page.selectOption("#pdf-paper", "LETTER");
  expect(await page.evaluate(() => document.getElementById("pdf-preview")!.hidden)).toBe(true);
});

test("the review report is saved through export_document as JSON of the review shown, outside the history; a declined save keeps the preview", async () => {
  const page = await previewedDocument();
  await page.click("#pdf-content-review summary");
  const save = page.locator("#pdf-content-review button", { hasText: "Save review report" });
  await save.click();
  const args = (await lastArgs(page, "export_document")) as { format: string; name: string };
  expect([args.format, args.name]).toEqual(["json", "pdf-review"]);
  expect(await save.isDisabled()).toBe(true);
  const report = JSON.parse(
    await page.evaluate(() => new TextDecoder().decode(window.scriptedHost.calls.findLast((call) => call.name === "export_document")!.args.bytes as Uint8Array)),
  );
  expect(report).toMatchObject({
    version: 1,
    scope: "Generated PDF text geometry and source-fragment presence; visual review still required.",
    review: { totalPages: 1, checkedPages: 1, issues: [], content: { notLocated: 0, differences: [] } },
  });
  expect(report.review.content.found).toBe(report.review.content.examined);
  expect(Number.isNaN(Date.parse(report.createdAt))).toBe(false);

  const settled = (message: string) =>
    page.waitForFunction(
      (message) => document.getElementById("export-message")!.textContent === message && !document.querySelector<HTMLButtonElement>("#pdf-content-review button")!.disabled,
      message,
    );
  await answer(page, "export_document", { value: "/home/me/pdf-review.json" });
  await settled("Review report saved to /home/me/pdf-review.json");
  // A report is not an export: the history stays empty.
  expect(await page.evaluate(() => localStorage.getItem("quorvalex.export-history.v1"))).toBeNull();
  expect(await page.evaluate(() => document.getElementById("export-actions")!.hidden)).toBe(true);
  await save.click();
  await answer(page, "export_document", { value: null });
  await settled("Report not saved. Your PDF preview is unchanged.");
  expect(await page.evaluate(() => document.getElementById("pdf-preview")!.hidden)).toBe(false);
  expect((await calls(page)).filter((name) => name === "export_document")).toHaveLength(2);
});

test("letters the PDF font lacks are printed as their codes, and the review skips them instead of reporting them missing", async () => {
  const page = await previewedDocument("# Raport\n\nZażółć gęślą jaźń.\n\nČeský text.\n\nThe team counted every nest.\n");
  const message = (await text(page, "export-message"))!;
  expect(message).toContain("Unsupported characters use visible Unicode codes (U+17C, U+142, U+107, U+119, U+15B, U+105, …).");
  expect(message).toContain("Content comparison was partial or unavailable. Visual review is still required.");
  expect(message).not.toContain("could not locate");
  expect(await page.textContent("#pdf-content-review summary")).toBe("Content comparison · 2 of 2 text fragments located · 0 not located");
  expect(await page.locator("#pdf-content-review p", { hasText: "not located. It may be missing" }).count()).toBe(0);
});
