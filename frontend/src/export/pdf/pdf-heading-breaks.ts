// The headings that the page-break rule moves, found on a few pages at a time.
//
// pdfmake applies a pageBreakBefore rule by laying the whole document out again after every
// heading the rule moves, so a long text was laid out dozens of times over. But a moved heading
// starts a fresh page, and pdfmake places each node after the ones before it: from a moved
// top-level heading on, the pages are those of a document that begins with that heading. So the
// rule is asked here as pdfmake asks it, heading by heading in document order, each heading
// once, on trial layouts of a run of top-level nodes that begins at the last heading moved; the
// document is then laid out once, with the moves written in as page breaks.
import type { PdfNode } from "./pdf-context";
import type { NodeOnPage, NodesAround, PageBreakRule } from "./pdf-document";

/** Lays out (and would render) a definition; rejects with what its pageBreakBefore throws. */
export type LayOut = (definition: PdfNode) => Promise<unknown>;

// Top-level nodes in the first trial: a few pages of ordinary text.
const FIRST_RUN = 64;

// Why a trial layout was stopped: the rule moved a heading; a heading's answer needs more pages
// after it than the run has; every heading of the run has its answer.
type Stop = "moved" | "short" | "answered";
class TrialStop {
  constructor(readonly stop: Stop) {}
}

function isPlainObject(value: unknown): value is PdfNode {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * A deep copy of `value` for a trial (pdfmake writes its measurements into the nodes it lays out),
 * with the copy of every heading, in document order, added to `headings`.
 */
function copyNodes<T>(value: T, headings: PdfNode[]): T {
  if (Array.isArray(value)) return value.map((item) => copyNodes(item, headings)) as T;
  if (!isPlainObject(value)) return value;
  const copy: PdfNode = {};
  if (value.headlineLevel !== undefined) headings.push(copy);
  for (const [key, item] of Object.entries(value)) copy[key] = copyNodes(item, headings);
  return copy as T;
}

/** A copy of `nodes` that pdfmake may lay out and write its measurements into. */
export function layoutCopy(nodes: PdfNode[]): PdfNode[] {
  return copyNodes(nodes, []);
}

function collectHeadings(value: unknown, headings: PdfNode[]): void {
  if (Array.isArray(value)) value.forEach((item) => collectHeadings(item, headings));
  else if (isPlainObject(value)) {
    if (value.headlineLevel !== undefined) headings.push(value);
    Object.values(value).forEach((item) => collectHeadings(item, headings));
  }
}

/**
 * Replaces `document`'s pageBreakBefore rule by a page break before each heading that the rule,
 * applied by pdfmake, would move; `layOut` runs pdfmake on trial definitions, the first of them
 * `firstRun` top-level nodes long.
 */
export async function writeHeadingBreaks(document: PdfNode, layOut: LayOut, firstRun = FIRST_RUN): Promise<void> {
  const rule = document.pageBreakBefore as PageBreakRule | undefined;
  delete document.pageBreakBefore;
  if (!rule) return;
  const content = document.content as PdfNode[];
  const headings: PdfNode[] = [];
  // firstHeading[i]: how many headings the top-level nodes before i hold.
  const firstHeading = content.map((node) => {
    const before = headings.length;
    collectHeadings(node, headings);
    return before;
  });
  firstHeading.push(headings.length);
  const moved = new Set<number>();
  // Headings before this one have their answer; pdfmake never asks about a heading twice.
  let answered = 0;
  let start = 0;
  let freshPages = 0;
  let run = firstRun;

  // One trial layout of the top-level nodes from `start` up to `end`.
  const trial = async (end: number): Promise<Stop | null> => {
    const copies: PdfNode[] = [];
    const nodes = copyNodes(content.slice(start, end), copies);
    const offset = firstHeading[start]!;
    // pdfmake passes on a heading's own runs array, which tells the heading asked about.
    const ordinals = new Map(copies.map((copy, i) => [copy.text, offset + i]));
    copies.forEach((copy, i) => {
      if (moved.has(offset + i)) copy.pageBreak = "before";
    });
    const whole = end === content.length;
    const probe = (node: NodeOnPage, around: NodesAround): boolean => {
      // The rule moves headings only.
      if (node.headlineLevel === undefined) return false;
      const ordinal = ordinals.get(node.text)!;
      if (ordinal < answered) return false;
      const moves = rule(node, around);
      // The rule looks at the heading's page and the next; the nodes after the run start on its
      // last page, so an answer holds once the run goes two pages past the heading.
      if (!whole && node.pages < node.pageNumbers[0]! + 2) throw new TrialStop("short");
      answered = ordinal + 1;
      if (moves) {
        moved.add(ordinal);
        throw new TrialStop("moved");
      }
      if (answered === firstHeading[end]) throw new TrialStop("answered");
      return false;
    };
    try {
      await layOut({ ...document, footer: undefined, content: nodes, pageBreakBefore: probe });
      return null;
    } catch (failure) {
      if (failure instanceof TrialStop) return failure.stop;
      throw failure;
    }
  };

  while (answered < headings.length) {
    let end = Math.min(content.length, start + run);
    while (end < content.length && firstHeading[end]! <= answered) end = Math.min(content.length, start + (run *= 2));
    const stop = await trial(end);
    if (stop === "moved") {
      const heading = headings[answered - 1]!;
      const top = content.indexOf(heading, start);
      if (top >= 0) {
        // A fresh page: the next trial starts there, half as long again as the stretches
        // between moves have been on average.
        start = top;
        freshPages++;
        run = Math.max(firstRun, Math.ceil((1.5 * start) / freshPages));
      }
    } else if (end === content.length) break;
    else run *= 2;
  }
  for (const ordinal of moved) headings[ordinal]!.pageBreak = "before";
}
