// The automatic review of a made PDF: page geometry, headings stranded at a page's foot,
// clickable links, and the source's text found again in the PDF's.
import type Token from "markdown-it/lib/token.mjs";
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { createMarkdown } from "../../shared/markdown-factory";
import { graphicsBoxes, pdfLibrary, readingOrderText, textItemBoxes, type PdfTextBox, type PdfTextItemLike } from "../../shared/pdf";
import { throwIfAborted } from "../../page/conversion-runtime";
import { compareSourceText, type CompareOptions } from "./compare-source";
import { graphicsIssues, textIssues } from "./geometry-issues";
import { headingKey, type PdfReview } from "./review-records";

const MAX_PAGES = 60;
const PAGE_BUDGET_MS = 15_000;
const MAX_ITEMS = 20_000;
const MAX_OPERATIONS = 100_000;
const MAX_TEXT = 524_288;
const FOOTER_BAND = 44;
const WEB_ADDRESS = /^(?:https?|mailto):/i;
const LINKS_UNAVAILABLE = "PDF link annotations are unavailable.";

export interface ReviewOptions extends CompareOptions {
  progress?: (text: string) => void;
}

const yieldToEvents = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

interface SourceFacts {
  headingKeys: Set<string>;
  headingChecks: boolean;
  expectedExternalLinks: number;
}

function sourceFacts(source: string): SourceFacts {
  const tokens = createMarkdown().parse(source, {});
  const inline = tokens.filter((t) => t.type === "inline");
  const hasImage = inline.some((t) => t.children?.some((child) => child.type === "image"));
  const headingChecks = !hasImage && !source.includes("$") && !source.includes("\\(") && !source.includes("\\[");
  const headingKeys = new Set<string>();
  const children = inline.flatMap((t) => t.children ?? []);
  if (headingChecks) {
    tokens.forEach((token, index) => {
      if (token.type !== "heading_open") return;
      const parts = (tokens[index + 1]?.children ?? []).filter((c: Token) => c.type === "text" || c.type === "code_inline");
      const key = headingKey(parts.map((c: Token) => c.content).join(""));
      if (key !== "") headingKeys.add(key);
    });
  }
  return { headingKeys, headingChecks, expectedExternalLinks: clickableLinks(children) };
}

/**
 * The source's links to addresses that the PDF can carry as clickable areas: a link with
 * no visible text or with nothing after its scheme gives the writer nothing to annotate.
 */
function clickableLinks(children: readonly Token[]): number {
  let count = 0;
  for (let index = 0; index < children.length; index++) {
    const href = children[index]!.type === "link_open" ? (children[index]!.attrGet("href") ?? "") : "";
    if (!WEB_ADDRESS.test(href) || href.replace(WEB_ADDRESS, "").replace(/^\/\//, "") === "") continue;
    let visible = false;
    for (let inner = index + 1; inner < children.length && children[inner]!.type !== "link_close"; inner++) {
      const child = children[inner]!;
      if ((child.type === "text" || child.type === "code_inline") && child.content.trim() !== "") visible = true;
      if (child.type === "image") visible = true;
    }
    if (visible) count++;
  }
  return count;
}

/**
 * The page's text items, or null past the item limit. They are read from the library's
 * stream chunk by chunk: its getTextContent iterates the stream with for await, which the
 * web view's streams do not support, and reading stops once the limit is passed.
 */
async function pageTextItems(page: PDFPageProxy): Promise<PdfTextItemLike[] | null> {
  const reader = page.streamTextContent().getReader() as ReadableStreamDefaultReader<{ items: unknown[] }>;
  const items: PdfTextItemLike[] = [];
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return items;
      for (const item of value.items as PdfTextItemLike[]) if (typeof item.str === "string") items.push(item);
      if (items.length > MAX_ITEMS) return null;
    }
  } finally {
    void reader.cancel().catch(() => undefined);
  }
}

async function externalLinkCount(page: PDFPageProxy): Promise<number> {
  if (typeof page.getAnnotations !== "function") throw new Error(LINKS_UNAVAILABLE);
  const annotations = (await page.getAnnotations({ intent: "display" })) as { url?: string; unsafeUrl?: string }[];
  return annotations.filter((a) => WEB_ADDRESS.test(a.url ?? a.unsafeUrl ?? "")).length;
}

export async function reviewPdf(pdf: PDFDocumentProxy, source: string, options: ReviewOptions = {}): Promise<PdfReview> {
  const { signal } = options;
  throwIfAborted(signal);
  const facts = sourceFacts(source);
  const library = await pdfLibrary();
  const started = performance.now();
  const review: PdfReview = {
    checkedPages: 0,
    totalPages: pdf.numPages,
    issues: [],
    limited: false,
    headingChecks: facts.headingChecks,
    graphicsCheckedPages: 0,
    graphicsLimited: false,
    linkReviewLimited: false,
    content: null as unknown as PdfReview["content"],
    expectedExternalLinks: facts.expectedExternalLinks,
    externalLinks: 0,
    pagesWithExternalLinks: 0,
  };
  let text = "";
  let textTruncated = false;
  for (let number = 1; number <= Math.min(pdf.numPages, MAX_PAGES); number++) {
    throwIfAborted(signal);
    if (performance.now() - started > PAGE_BUDGET_MS) {
      review.limited = true;
      break;
    }
    options.progress?.(`Checking PDF layout · page ${number} of ${pdf.numPages}`);
    const page = await pdf.getPage(number);
    try {
      const viewport = page.getViewport({ scale: 1 });
      const items = await pageTextItems(page);
      throwIfAborted(signal);
      if (items === null) {
        review.limited = true;
        break;
      }
      const boxes: PdfTextBox[] = textItemBoxes(items, viewport.transform);
      try {
        const links = await externalLinkCount(page);
        review.externalLinks += links;
        if (links > 0) review.pagesWithExternalLinks++;
      } catch {
        throwIfAborted(signal);
        review.linkReviewLimited = true;
      }
      review.issues.push(...textIssues(boxes, viewport.width, viewport.height, number, pdf.numPages, facts.headingChecks ? facts.headingKeys : new Set()));
      try {
        const operators = await page.getOperatorList();
        if (operators.fnArray.length > MAX_OPERATIONS) {
          review.graphicsLimited = true;
        } else {
          const graphics = graphicsBoxes(operators, library.OPS, viewport.transform, { includeFills: true });
          if (graphics.some((g) => ![g.x, g.y, g.width, g.height].every(Number.isFinite))) {
            review.graphicsLimited = true;
          } else {
            review.issues.push(...graphicsIssues(graphics, viewport.width, viewport.height, number));
            review.graphicsCheckedPages++;
          }
        }
      } catch {
        throwIfAborted(signal);
        review.graphicsLimited = true;
      }
      const pageText = readingOrderText(boxes.filter((b) => b.y < viewport.height - FOOTER_BAND));
      const room = MAX_TEXT - text.length;
      if (pageText.length > room) textTruncated = true;
      text += pageText.slice(0, Math.max(0, room));
      review.checkedPages++;
    } finally {
      page.cleanup();
    }
    await yieldToEvents();
  }
  if (review.checkedPages < review.totalPages) {
    review.limited = true;
    review.linkReviewLimited = true;
  }
  if (review.graphicsCheckedPages < review.totalPages) review.graphicsLimited = true;
  options.progress?.("Comparing source text with PDF output");
  review.content = await compareSourceText(source, text, !review.limited && !textTruncated, options);
  return review;
}
