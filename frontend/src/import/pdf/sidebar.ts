// One narrow column of text at the right of a page, beside the main text, read as a quote
// after the main text that starts above its foot.
import { codePointCount } from "../../shared/code-points";
import type { Box, PdfTextBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import { countBelow } from "../../shared/count-below";
import { bottom, distinctPositions, right, union } from "./geometry";
import { groupLines } from "./group-lines";

export interface Sidebar {
  box: Box;
  flowY: number;
  markdown: string;
  boxes: PdfTextBox[];
}

const MIN_ANCHORED = 5;

export function findSidebar(free: readonly PdfTextBox[], W: number): Sidebar | null {
  const candidates = free.filter((b) => b.x > 0.65 * W && b.width < 0.3 * W && codePointCount(b.text) > 5);
  const edges = distinctPositions(candidates.map((b) => Math.round(b.x / 4) * 4));
  const mainText = free.filter((m) => m.x < 0.3 * W && m.width > 0.35 * W).sort((a, b) => a.y - b.y);
  for (const s of edges) {
    const column = candidates.filter((b) => Math.abs(b.x - s) < 5);
    // Tops of the main text left of the edge, searched per column box: a page of many boxes
    // costs their number times its logarithm for each edge, not their square.
    const mainTops = mainText.filter((m) => right(m) < s - 8).map((m) => m.y);
    const anchored = column.filter((c) => {
      const next = countBelow(mainTops, c.y - c.size, true);
      return next < mainTops.length && mainTops[next]! < c.y + c.size;
    });
    if (anchored.length < MIN_ANCHORED) continue;
    const top = Math.min(...anchored.map((b) => b.y - 1.5 * b.size));
    const b0 = Math.max(...anchored.map(bottom));
    const foot = Math.max(...column.filter((b) => b.y >= top && b.y < b0 + 2 * b.size).map(bottom));
    const crossing = free.some((b) => b.y >= top && b.y < foot && b.x < s - 8 && right(b) > s);
    if (crossing) continue;
    const boxes = free.filter((b) => b.x >= s - 5 && b.y >= top - 2 && b.y <= foot);
    const markdown = groupLines(boxes)
      .map((line) => `> ${escapeMarkdownText(line.text)}  `)
      .join("\n");
    return { box: union(boxes), flowY: foot + 0.01, markdown, boxes };
  }
  return null;
}
