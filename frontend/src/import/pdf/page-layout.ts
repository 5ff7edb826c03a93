// One page's text boxes and drawings, ordered for reading as Markdown parts: paragraphs,
// headings, list items, ruled tables, tables of contents, a sidebar and the figures that
// PDF import cuts from a rendering of the page.
import type { Box, PdfGraphicsBox, PdfTextBox } from "../../shared/pdf";
import { compareKeys, findColumnBands, flowKey, linesInReadingOrder } from "./columns";
import { bottom, liesIn, right } from "./geometry";
import { groupLines, type Line } from "./group-lines";
import { clusterPaths, pagePaths, readCluster } from "./ruled-tables";
import { findSidebar } from "./sidebar";
import { bodySizeOf } from "./body-size";
import { flowParts } from "./text-flow";

export interface LayoutPart extends Box {
  markdown?: string;
  figure?: true;
  pixelWidth?: number;
  pixelHeight?: number;
  /** Where the part is read, in place of its top: a sidebar, or the text on a figure. */
  flowY?: number;
}

export interface PageLayout {
  parts: LayoutPart[];
  tables: number;
  figures: number;
}

function isFooter(box: PdfTextBox, H: number, pageNumber: number, pageCount: number): boolean {
  return box.y > 0.91 * H && new RegExp(`^${pageNumber}\\s*[/\uff0f]\\s*${pageCount}$`, "u").test(box.text.trim());
}

// A printed page number alone on its line: "7", "- 7 -", "Page 7", "Page 7 of 12", "vii". (Our own
// writer's "3 / 12" has its own rule, which holds it to this page.)
const PRINTED_PAGE_NUMBER = /^(?:[-–—]\s*)?(?:(?:page|p\.)\s*)?(?:\d{1,4}(?:\s*of\s*\d{1,4})?|(?=[ivx])x{0,3}(?:ix|iv|v?i{0,3}))(?:\s*[-–—])?$/iu;

/** A line in the top or bottom margin that only numbers the page: no part of the text. */
function isPageNumberLine(line: Line, H: number): boolean {
  const text = line.text.trim();
  return text !== "" && (line.y > 0.91 * H || bottom(line) < 0.08 * H) && PRINTED_PAGE_NUMBER.test(text);
}

/** Characters outside tables that make a body of text of their own. */
const MIN_FLOW_CHARACTERS = 100;

/** The part of `box` on the page, with the shares of its width and height that it keeps; null when less than a point is left. */
function onPageShare(box: Box, W: number, H: number): { box: Box; across: number; down: number } | null {
  const x = Math.max(box.x, 0);
  const y = Math.max(box.y, 0);
  const width = Math.min(right(box), W) - x;
  const height = Math.min(bottom(box), H) - y;
  if (width < 1 || height < 1) return null;
  return { box: { x, y, width, height }, across: box.width > 0 ? width / box.width : 1, down: box.height > 0 ? height / box.height : 1 };
}

export function analysePageLayout(
  textBoxes: readonly PdfTextBox[],
  graphics: readonly PdfGraphicsBox[],
  W: number,
  H: number,
  pageNumber: number,
  pageCount: number,
  outlineTitles: readonly string[] = [],
  /** The size (rounded) that carries the most characters in the whole document, when known. */
  documentBodySize?: number,
): PageLayout {
  const T = textBoxes.filter((box) => !isFooter(box, H, pageNumber, pageCount));
  const parts: LayoutPart[] = [];
  const occupied: Box[] = [];
  const inCells = new Set<PdfTextBox>();
  let tables = 0;
  let figures = 0;

  // Shading is never drawing: it only shows where a ruled table's header row stands.
  const shading = graphics.filter((g) => g.kind === "fill");
  for (const cluster of clusterPaths(pagePaths(graphics, W, H))) {
    const found = readCluster(cluster, T, W, H, shading);
    if (!found) continue;
    occupied.push(found.box);
    if (found.kind === "table") {
      parts.push({ ...found.box, markdown: found.markdown });
      for (const box of found.taken) inCells.add(box);
      tables++;
    } else {
      // A drawing off the page shows nothing to cut out.
      const onPage = onPageShare(found.box, W, H);
      if (onPage === null) continue;
      parts.push({ ...onPage.box, figure: true });
      figures++;
    }
  }
  for (const image of graphics) {
    if (image.kind !== "image" || occupied.some((region) => liesIn(image, region))) continue;
    if (image.width > 0.94 * W && image.height > 0.94 * H) continue;
    const onPage = onPageShare(image, W, H);
    if (onPage === null) continue;
    const { pixelWidth, pixelHeight } = image;
    const part: LayoutPart = { ...onPage.box, figure: true };
    if (pixelWidth !== undefined && pixelHeight !== undefined) {
      Object.assign(part, { pixelWidth: pixelWidth * onPage.across, pixelHeight: pixelHeight * onPage.down });
    }
    parts.push(part);
    occupied.push(onPage.box);
    figures++;
  }

  // The flow's body: a table's small print does not make the text around it headings,
  // unless that text is no more than a title or two.
  const outsideCells = T.filter((box) => !inCells.has(box));
  const flowText = outsideCells.reduce((sum, box) => sum + box.text.length, 0) >= MIN_FLOW_CHARACTERS ? outsideCells : T;
  const bodySize = bodySizeOf(flowText, documentBodySize);
  // A title page is told by its own type: its few lines are not the document's body.
  const ownBodySize = bodySizeOf(flowText);
  const titlePage = pageNumber === 1 && T.some((box) => box.size >= 2.4 * ownBodySize);
  const context = { bodySize, titlePage, pageCount, outlineTitles };

  // Text on a figure (or in a table's frame but in none of its cells) is never lost with
  // the picture: it is read right after the region that holds it.
  const regionText = new Map<Box, PdfTextBox[]>();
  let free: PdfTextBox[] = [];
  for (const box of T) {
    const region = occupied.find((candidate) => liesIn(box, candidate));
    if (inCells.has(box)) continue;
    if (!region) free.push(box);
    else {
      const boxes = regionText.get(region);
      if (boxes) boxes.push(box);
      else regionText.set(region, [box]);
    }
  }
  for (const [region, boxes] of regionText) {
    const within = flowParts(groupLines(boxes), { ...context, titlePage: false, occupied: [] }).parts;
    // Read where the region is, one after another, after the region itself.
    within.forEach((part, index) => parts.push({ ...part, flowY: region.y + (index + 1) * 1e-6 }));
  }
  const sidebar = findSidebar(free, W);
  if (sidebar) {
    const quoted = new Set(sidebar.boxes);
    free = free.filter((box) => !quoted.has(box));
    parts.push({ ...sidebar.box, markdown: sidebar.markdown, flowY: sidebar.flowY });
  }

  const lines = groupLines(free).filter((line) => !isPageNumberLine(line, H));
  const bands = findColumnBands(lines, occupied, W);
  const flow = flowParts(linesInReadingOrder(lines, bands), { ...context, occupied });
  parts.push(...flow.parts);
  tables += flow.tables;

  const keyed = parts.map((part) => ({ part, key: flowKey(part, part.flowY ?? part.y, bands) }));
  keyed.sort((a, b) => compareKeys(a.key, b.key));
  return { parts: keyed.map(({ part }) => part), tables, figures };
}
