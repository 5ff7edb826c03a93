// Page geometry the review reports: text or drawings past the page, text in the side
// margins, and a heading left as the last line of a page.
import type { PdfGraphicsBox, PdfTextBox } from "../../shared/pdf";
import { headingKey, issue, type PdfReviewIssue } from "./review-records";

const BEYOND = 3;
/** The writer's margins are 48 points; text inside 46 of the edge has entered them. */
const MARGIN = 46;
const FOOTER_BAND = 48;
const MAX_TAIL_LINES = 8;
const MAX_TAIL = 4_096;

const finite = (box: { x: number; y: number }) => Number.isFinite(box.x) && Number.isFinite(box.y);

function beyondPage(box: { x: number; y: number; width: number; height: number }, W: number, H: number): boolean {
  return box.x < -BEYOND || box.x + box.width > W + BEYOND || box.y < -BEYOND || box.y + box.height > H + BEYOND;
}

function lastLinesText(boxes: readonly PdfTextBox[], H: number, page: number, pageCount: number): PdfTextBox[][] {
  const footer = new RegExp(`^${page}\\s*/\\s*${pageCount}$`);
  const kept = boxes
    .filter((b) => !(b.y > 0.9 * H && footer.test(b.text.trim())) && b.y < H - FOOTER_BAND)
    .sort((a, b) => a.y - b.y || a.x - b.x);
  const lines: PdfTextBox[][] = [];
  for (const box of kept) {
    const line = lines[lines.length - 1];
    const first = line?.[0];
    if (first && Math.abs(box.y - first.y) <= Math.max(2, 0.3 * first.height)) line.push(box);
    else lines.push([box]);
  }
  return lines;
}

export function textIssues(
  boxes: readonly PdfTextBox[],
  W: number,
  H: number,
  page: number,
  pageCount: number,
  headingKeys: ReadonlySet<string>,
): PdfReviewIssue[] {
  const considered = boxes.filter((b) => b.text.trim() !== "" && finite(b));
  const issues: PdfReviewIssue[] = [];
  if (considered.some((b) => beyondPage(b, W, H))) issues.push(issue(page, "page-edge"));
  else if (considered.some((b) => b.x < MARGIN || b.x + b.width > W - MARGIN)) issues.push(issue(page, "margin"));
  if (page < pageCount && headingKeys.size > 0) {
    const lines = lastLinesText(considered, H, page, pageCount);
    let tail = "";
    for (const line of lines.slice(-MAX_TAIL_LINES).reverse()) {
      tail = headingKey([...line].sort((a, b) => a.x - b.x).map((b) => b.text).join("")) + tail;
      if (tail.length > MAX_TAIL) break;
      if (headingKeys.has(tail)) {
        issues.push(issue(page, "heading"));
        break;
      }
    }
  }
  return issues;
}

export function graphicsIssues(boxes: readonly PdfGraphicsBox[], W: number, H: number, page: number): PdfReviewIssue[] {
  const drawn = boxes.filter((b) => finite(b) && Number.isFinite(b.width) && Number.isFinite(b.height) && (b.width > 0 || b.height > 0));
  return drawn.some((b) => beyondPage(b, W, H)) ? [issue(page, "graphic-edge")] : [];
}
