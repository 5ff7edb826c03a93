// The automatic review of PDFs that our own writer makes, in the page: clickable links
// counted against the source's, and the 60-page cap on layout, link and graphics checks.
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import type { PdfReview } from "../../../src/export/pdf-preview/review-records";
import { pageForFile } from "../file-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

const LINKS = "Links: [site](https://e.test/a), [mail](mailto:x@e.test), [notes](notes.md), [](https://e.test/bare) and [loud](HTTPS://E.TEST/B).";

/** The PDF writer's file of `text` (with `{figure}` replaced by a figure a page tall), reviewed against `text`. */
function reviewed(text: string): Promise<{ pageCount: number; review: PdfReview; warnings: string[] }> {
  return page.evaluate(async (text) => {
    const canvas = document.createElement("canvas");
    canvas.width = 2;
    canvas.height = 900;
    const source = text.replaceAll("{figure}", `![tall](${canvas.toDataURL("image/png")})`);
    const { exportSource } = await load("/src/export/export-task.ts");
    const { reviewPdf } = await load("/src/export/pdf-preview/review-pdf.ts");
    const { reviewWarnings } = await load("/src/export/pdf-preview/review-warnings.ts");
    const { loadPdf } = await load("/src/shared/pdf/index.ts");
    const result = await exportSource(source, "pdf");
    const opened = await loadPdf(result.bytes);
    try {
      const review = await reviewPdf(opened.pdf, source);
      return { pageCount: result.pageCount, review, warnings: reviewWarnings(review) };
    } finally {
      await opened.release();
    }
  }, text);
}

test("each link to the web or to mail is one clickable link; a relative one and one without text are none", async () => {
  const { review, warnings } = await reviewed(`# Sources\n\n${LINKS}\n`);
  expect(review).toMatchObject({ expectedExternalLinks: 3, externalLinks: 3, pagesWithExternalLinks: 1, linkReviewLimited: false });
  expect(warnings).toEqual([]);
});

test("a PDF of 61 pages is checked on its first 60: links, layout and graphics all say so", async () => {
  const figures = Array.from({ length: 61 }, () => "{figure}").join("\n\n");
  const { pageCount, review, warnings } = await reviewed(`${LINKS}\n\n${figures}\n\nLast page: [end](https://e.test/end).\n`);
  expect(pageCount).toBe(61);
  expect(review).toMatchObject({
    checkedPages: 60,
    totalPages: 61,
    limited: true,
    headingChecks: false,
    graphicsCheckedPages: 60,
    graphicsLimited: true,
    linkReviewLimited: true,
    expectedExternalLinks: 4,
    externalLinks: 3,
    pagesWithExternalLinks: 1,
  });
  // The text of page 61 was never read, so its words count as not located.
  expect(review.content.differences.map((fragment) => fragment.text)).toEqual(["Last page: ", "end"]);
  expect(warnings).toEqual([
    "PDF hyperlink review is partial. Check links on the remaining pages.",
    "PDF layout review covered 60 of 61 pages.",
    "PDF image and drawing checks covered 60 of 61 pages.",
    "Content comparison could not locate 2 source text fragments. Review the PDF before sharing.",
    "Content comparison was partial or unavailable. Visual review is still required.",
  ]);
}, 120_000);
