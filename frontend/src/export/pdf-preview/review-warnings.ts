// The warnings a PDF review adds to the export's own, in the order the user reads them.
import type { PdfReview } from "./review-records";

export function reviewWarnings(review: PdfReview): string[] {
  const warnings = review.issues.map((issue) => `Page ${issue.page}: ${issue.message}`);
  if (review.linkReviewLimited) warnings.push("PDF hyperlink review is partial. Check links on the remaining pages.");
  else if (review.externalLinks !== review.expectedExternalLinks) {
    warnings.push("PDF link count differs from Markdown source. Verify links before sharing.");
  }
  if (review.limited) warnings.push(`PDF layout review covered ${review.checkedPages} of ${review.totalPages} pages.`);
  if (review.graphicsLimited) {
    warnings.push(`PDF image and drawing checks covered ${review.graphicsCheckedPages} of ${review.totalPages} pages.`);
  }
  const { content } = review;
  if (content.notLocated > 0) {
    warnings.push(`Content comparison could not locate ${content.notLocated} source text fragments. Review the PDF before sharing.`);
  }
  if (content.flow.possibleOrderChanges > 0 || content.flow.possibleMissingOccurrences > 0) {
    warnings.push("Text flow or repeated occurrences need review. Inspect the content comparison before sharing.");
  }
  if (content.status !== "complete") warnings.push("Content comparison was partial or unavailable. Visual review is still required.");
  return warnings;
}
