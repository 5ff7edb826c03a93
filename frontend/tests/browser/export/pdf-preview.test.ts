// Preview PDF and its automatic review, on the real page, with PDFs printed by LibreOffice.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { FIXTURE_TIMEOUT_MS, officePdfs, reviewDocument } from "../import/pdf-fixtures";
import { openWriter } from "../writer/writer-page";

let harness: Harness;
let page: Page;
let pdfs: Awaited<ReturnType<typeof officePdfs>>;

const words = "The review reads the made PDF back and looks up every fragment of the source in its text".split(" ");
const paragraph = (n: number) => Array.from({ length: 40 }, (_, i) => words[(i + n) % words.length]).join(" ") + ` ending ${n}.`;
const blocks = [
  { heading: "Opening Section" },
  { text: paragraph(1) },
  { text: paragraph(2) },
  { heading: "Closing Section" },
  { text: paragraph(3), newPage: true },
];
const cleanSource = "## Opening Section\n\n" + paragraph(1) + "\n\n" + paragraph(2) + "\n\n## Closing Section\n\n" + paragraph(3) + "\n";
const lostParagraph = "This paragraph never reached the printed copy at all.";
const flawedBlocks = [blocks[0]!, { text: paragraph(1) }, { text: paragraph(2), intoMargin: true }, blocks[3]!, blocks[4]!];

beforeAll(async () => {
  const sources = {
    "clean.fodt": reviewDocument([blocks[0]!, blocks[1]!, blocks[2]!, blocks[3]!, { text: paragraph(3) }]),
    "flawed.fodt": reviewDocument(flawedBlocks),
  };
  [harness, pdfs] = await Promise.all([startHarness(), officePdfs(sources)]);
  page = await openWriter(harness);
}, FIXTURE_TIMEOUT_MS);
afterAll(async () => {
  await harness?.close();
});

/** Shows `pdf` in the dialog's preview against `source`; answers the review and what the panels say. */
function preview(pdf: Buffer, source: string) {
  return page.evaluate(
    async ({ base64, source }) => {
      const { setupPdfPreview } = await load("/src/export/pdf-preview/index.ts");
      const errors: string[] = [];
      const preview = setupPdfPreview((failure: unknown) => errors.push(String(failure)));
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const shown = await preview.show(bytes, source, {});
      const panel = (id: string) => document.getElementById(id)!;
      return {
        review: shown.review,
        pages: shown.pages,
        bytesKept: bytes.length === atob(base64).length && bytes[0] === 0x25,
        layout: panel("pdf-review").querySelector("summary")!.textContent,
        layoutButtons: [...panel("pdf-review").querySelectorAll("button")].map((b) => b.textContent),
        content: [...panel("pdf-content-review").children].map((child) => child.textContent),
        label: panel("pdf-preview-page").textContent,
        hidden: ["pdf-preview", "pdf-review", "pdf-content-review"].map((id) => panel(id).hidden),
        errors,
      };
    },
    { base64: pdf.toString("base64"), source },
  );
}

describe("the automatic review of a previewed PDF", () => {
  test("a clean document has no issues and every fragment is found", async () => {
    const shown = await preview(pdfs["clean.fodt"]!.bytes, cleanSource);
    expect(shown.review.issues).toEqual([]);
    expect(shown.review.content).toMatchObject({ status: "complete", notLocated: 0, flow: { possibleOrderChanges: 0, complete: true } });
    expect(shown.layout).toBe(`Layout review · 1 of 1 pages checked · 0 possible issues`);
    expect(shown.hidden).toEqual([false, false, false]);
    expect(shown.label).toBe("Page 1 of 1");
    // The preview opened a copy: the caller's bytes can still be saved.
    expect(shown.bytesKept).toBe(true);
  });

  test("text in the margin, a heading stranded at a page's foot and a lost paragraph are reported", async () => {
    const source = cleanSource + "\n" + lostParagraph + "\n";
    const shown = await preview(pdfs["flawed.fodt"]!.bytes, source);
    expect(shown.pages).toBe(2);
    expect(shown.review.issues.map((issue: { page: number; kind: string }) => [issue.page, issue.kind])).toEqual([
      [1, "margin"],
      [1, "heading"],
    ]);
    expect(shown.layoutButtons).toEqual([
      "Page 1: Text enters the side margin. Review wide tables, links and code.",
      "Page 1: A heading may be separated from its text. Review this page and the next.",
    ]);
    expect(shown.review.content.differences).toEqual([{ line: 11, kind: "text", text: lostParagraph }]);
    expect(shown.content).toContain(
      `Source block at line 11 (text): \u201c${lostParagraph}\u201d \u2014 not located. It may be missing, changed or reordered in extracted PDF text.`,
    );
    expect(shown.errors).toEqual([]);
  });

  test("a second show supersedes the first, which answers nothing", async () => {
    const answers = await page.evaluate(
      async ({ base64, source }) => {
        const { setupPdfPreview } = await load("/src/export/pdf-preview/index.ts");
        const preview = setupPdfPreview(() => undefined);
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const [first, second] = await Promise.all([preview.show(bytes, source), preview.show(bytes, source)]);
        await preview.clear();
        return { first: first === undefined, second: second?.pages, hidden: document.getElementById("pdf-preview")!.hidden };
      },
      { base64: pdfs["clean.fodt"]!.bytes.toString("base64"), source: cleanSource },
    );
    expect(answers).toEqual({ first: true, second: 1, hidden: true });
  });

  test("a show superseded while its review runs answers nothing and leaves the newer preview as it is", async () => {
    const outcome = await page.evaluate(
      async ({ base64, source }) => {
        const { setupPdfPreview } = await load("/src/export/pdf-preview/index.ts");
        const errors: string[] = [];
        const preview = setupPdfPreview((failure: unknown) => errors.push(String(failure)));
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        let second: Promise<{ pages: number } | undefined> | undefined;
        const lateProgress: string[] = [];
        const progress = (text: string) => {
          if (second) lateProgress.push(text);
          else if (text.startsWith("Checking PDF layout")) second = preview.show(bytes, source);
        };
        const first = await preview.show(bytes, source, { progress }).then(
          (answer: unknown) => (answer === undefined ? "nothing" : "an answer"),
          (failure: Error) => `failed: ${failure.message}`,
        );
        const newer = await second!;
        const byId = (id: string) => document.getElementById(id)!;
        return {
          first,
          pages: newer?.pages,
          hidden: ["pdf-preview", "pdf-review", "pdf-content-review"].map((id) => byId(id).hidden),
          label: byId("pdf-preview-page").textContent,
          nextEnabled: !(byId("pdf-preview-next") as HTMLButtonElement).disabled,
          lateProgress,
          errors,
        };
      },
      { base64: pdfs["flawed.fodt"]!.bytes.toString("base64"), source: cleanSource },
    );
    expect(outcome).toEqual({
      first: "nothing",
      pages: 2,
      hidden: [false, false, false],
      label: "Page 1 of 2",
      nextEnabled: true,
      lateProgress: [],
      errors: [],
    });
  });

  test("a cancellation during the review fails as a cancellation and clears the preview", async () => {
    const outcome = await page.evaluate(
      async ({ base64, source }) => {
        const { setupPdfPreview } = await load("/src/export/pdf-preview/index.ts");
        const preview = setupPdfPreview(() => undefined);
        const controller = new AbortController();
        const progress = (text: string) => text.startsWith("Checking PDF layout") && controller.abort();
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const failure = await preview.show(bytes, source, { signal: controller.signal, progress }).then(() => "", (e: Error) => e.message);
        return { failure, hidden: ["pdf-preview", "pdf-review"].map((id) => document.getElementById(id)!.hidden) };
      },
      { base64: pdfs["clean.fodt"]!.bytes.toString("base64"), source: cleanSource },
    );
    expect(outcome).toEqual({ failure: "Conversion cancelled.", hidden: [true, true] });
  });
});
