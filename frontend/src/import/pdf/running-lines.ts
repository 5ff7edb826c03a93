// Running heads and feet: a line in the top or bottom margin that recurs, its numbers aside,
// on other pages of the document ("208 Global Study on Legal Aid", "Chapter 3 · Safety 41").
// They frame the pages and are no part of the text.
import type { Box, PdfTextBox } from "../../shared/pdf";
import { bottom } from "./geometry";
import { groupLines, type Line } from "./group-lines";

const MAX_RUNNING_CHARACTERS = 100;
/** Pages that must show a margin line for it to be a running one. */
const MIN_PAGES = 2;

const inMargin = (box: Box, H: number) => box.y > 0.91 * H || bottom(box) < 0.08 * H;

/** What a margin line says with its numbers (the page's own) left out; null for a line elsewhere or too long to frame a page. */
export function runningKey(line: Line, H: number): string | null {
  if (!inMargin(line, H) || line.text.length > MAX_RUNNING_CHARACTERS) return null;
  const key = line.text.replace(/\d+/gu, "#").replace(/\s+/gu, " ").trim();
  return key === "" ? null : key;
}

/** The margin lines of every page, counted by the pages that show them. */
export class RunningLines {
  private readonly pages = new Map<string, Set<number>>();

  add(pageNumber: number, boxes: readonly PdfTextBox[], H: number): void {
    for (const line of groupLines(boxes.filter((box) => inMargin(box, H)))) {
      const key = runningKey(line, H);
      if (key === null) continue;
      const pages = this.pages.get(key) ?? new Set<number>();
      pages.add(pageNumber);
      this.pages.set(key, pages);
    }
  }

  /** The keys of the lines that recur on enough pages. */
  running(): Set<string> {
    return new Set([...this.pages].filter(([, pages]) => pages.size >= MIN_PAGES).map(([key]) => key));
  }
}
