// The review's findings as the Export dialog shows them: a layout summary with one button
// per issue, and the content comparison with the fragments not found.
import type { PdfReview } from "./review-records";

export interface ReviewViewNeeds {
  layoutReview: HTMLDetailsElement;
  contentReview: HTMLDetailsElement;
  turnTo(page: number): void;
  onSave?: (review: PdfReview) => Promise<void>;
  onError(failure: unknown): void;
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, text = ""): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  made.textContent = text;
  return made;
}

function layoutParagraph(review: PdfReview): string {
  const { totalPages: total } = review;
  let text = `Geometry checks are advisory. Image and drawing bounds checked on ${review.graphicsCheckedPages} of ${total} pages. `;
  text += review.linkReviewLimited
    ? "Link check is partial."
    : `${review.externalLinks} clickable links found on ${review.pagesWithExternalLinks} pages; source has ${review.expectedExternalLinks} external links.`;
  text += " Inspect image quality, equations, links and table structure visually.";
  if (!review.headingChecks) text += " Heading separation was not checked because this document includes images or math.";
  if (review.limited) text += " The automatic review reached its limit; inspect the remaining pages.";
  if (review.graphicsLimited) text += " Image and drawing checks are incomplete.";
  return text;
}

function contentParagraph(review: PdfReview): string {
  const { content } = review;
  const { flow } = content;
  let text = "Text fragment checks are advisory. Table structure, images and equations need visual review.";
  text += ` Flow check: ${flow.uniqueFragments} unambiguous prose fragments, ${flow.repeatedGroups} repeated groups; ${flow.possibleOrderChanges} possible order changes and ${flow.possibleMissingOccurrences} possible missing repeated occurrences.`;
  if (!flow.complete) text += " Flow check coverage is partial.";
  if (content.status !== "complete") {
    const how = content.status === "not-comparable" ? "not available for this content" : "partial";
    text += ` Comparison is ${how}; some pages or content could not be compared.`;
  }
  return text;
}

export function renderReview(review: PdfReview, needs: ReviewViewNeeds): void {
  const { layoutReview, contentReview } = needs;
  layoutReview.replaceChildren(
    element("summary", `Layout review · ${review.checkedPages} of ${review.totalPages} pages checked · ${review.issues.length} possible issues`),
    element("p", layoutParagraph(review)),
  );
  for (const issue of review.issues) {
    const button = element("button", `Page ${issue.page}: ${issue.message}`);
    button.type = "button";
    button.addEventListener("click", () => needs.turnTo(issue.page));
    layoutReview.append(button);
  }

  const { content } = review;
  contentReview.replaceChildren(
    element("summary", `Content comparison · ${content.found} of ${content.examined} text fragments located · ${content.notLocated} not located`),
    element("p", contentParagraph(review)),
  );
  for (const difference of content.differences) {
    contentReview.append(
      element(
        "p",
        `Source block at line ${difference.line} (${difference.kind}): \u201c${difference.text}\u201d \u2014 not located. It may be missing, changed or reordered in extracted PDF text.`,
      ),
    );
  }
  if (content.notLocated > content.differences.length) {
    contentReview.append(element("p", `Showing the first ${content.differences.length} unmatched fragments.`));
  }
  const save = needs.onSave;
  if (save) {
    contentReview.append(element("p", "The JSON report includes unmatched document excerpts and source line numbers."));
    const button = element("button", "Save review report");
    button.type = "button";
    button.addEventListener("click", () => {
      button.disabled = true;
      save(review)
        .catch(needs.onError)
        .finally(() => (button.disabled = false));
    });
    contentReview.append(button);
  }
}
