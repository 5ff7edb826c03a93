// The document laid out and drawn a stretch of pages at a time. A stretch ends where the flow
// itself starts a page (a unit whose first line opens it, nothing before it below) or where
// the heading rule moves a heading to a fresh page; the next is laid out from a fresh page
// beginning there, its first line where the whole flow would put it. The heading rule is asked
// here as pdfmake asks it, node by node in document order, each heading once, on the pages of
// each stretch as they are laid out.
import type { LaidOutPage } from "pdfmake/build/pdfmake";
import type { PageLimit } from "../../shared/export-records";
import type { PdfNode } from "./pdf-context";
import type { NodeOnPage, NodesAround, PageBreakRule } from "./pdf-document";
import { assemble, contentUnits, openPart, opensWithTable, type UnitPath } from "./pdf-units";

export interface PartsLayout {
  layOut(nodes: PdfNode[]): LaidOutPage[];
  draw(pages: readonly LaidOutPage[]): void;
  readonly pageCount: number;
}

export interface PartsOptions {
  rule?: PageBreakRule;
  pageLimit?: PageLimit;
  /** Pages a stretch's layout aims at: what the layout holds at once. */
  pages?: number;
  /** Units in the first stretch's layout. */
  firstUnits?: number;
  /** Called after each stretch is drawn (the output limit is checked there). */
  drawn?: () => void;
}

const STRETCH_PAGES = 120;
const FIRST_UNITS = 64;

interface Position {
  pageNumber: number;
  top: number;
  /** Where the position stands below the page's top margin, as a share of the room there. */
  verticalRatio: number;
  pageInnerHeight: number;
}

const positionsOf = (node: PdfNode) => (node.positions as Position[] | undefined) ?? [];

/** The nodes pdfmake lays out, in its order: each node, then what it holds. */
function linearNodes(nodes: readonly PdfNode[], into: PdfNode[] = []): PdfNode[] {
  for (const node of nodes) {
    into.push(node);
    const table = node.table as { body: PdfNode[][] } | undefined;
    if (table) table.body.forEach((row) => linearNodes(row, into));
    for (const key of ["stack", "ul", "ol"]) if (Array.isArray(node[key])) linearNodes(node[key] as PdfNode[], into);
  }
  return into;
}

function countHeadings(value: unknown): number {
  if (Array.isArray(value)) return value.reduce((sum: number, item) => sum + countHeadings(item), 0);
  if (typeof value !== "object" || value === null) return 0;
  const node = value as PdfNode;
  return (node.headlineLevel !== undefined ? 1 : 0) + Object.values(node).reduce((sum: number, item) => sum + countHeadings(item), 0);
}

function nodeAt(content: readonly PdfNode[], path: UnitPath): unknown {
  let at: unknown = content;
  for (const index of path) {
    if (Array.isArray(at)) at = at[index];
    else {
      const node = at as PdfNode;
      const items = ((node.table as { body?: unknown[] } | undefined)?.body ?? node.stack ?? node.ul ?? node.ol) as unknown[];
      at = items[index];
    }
  }
  return at;
}

interface Asked {
  /** The heading the rule moved, with its ordinal and the page it stood on. */
  moved?: { ordinal: number; node: PdfNode; page: number };
}

/**
 * Asks the rule about the headings from ordinal `answered` on, in `nodes` laid out on `pages`
 * pages whose first heading has ordinal `base`; returns how far it got and the heading moved.
 */
function askRule(rule: PageBreakRule, nodes: readonly PdfNode[], pages: number, whole: boolean, base: number, answered: { count: number }): Asked {
  const all = linearNodes(nodes);
  const ordinals = new Map<PdfNode, number>();
  let headings = base;
  for (const node of all) if (node.headlineLevel !== undefined) ordinals.set(node, headings++);
  const laid = all.filter((node) => positionsOf(node).length > 0 && !(node.text === "" && !node.listMarker));
  const infos: NodeOnPage[] = laid.map((node) => ({
    headlineLevel: node.headlineLevel as number | undefined,
    style: node.style,
    text: node.text,
    image: node.image,
    svg: node.svg,
    table: node.table as NodeOnPage["table"],
    pageNumbers: [...new Set(positionsOf(node).map((position) => position.pageNumber))],
    pages,
  }));
  const onPage = new Map<number, number[]>();
  infos.forEach((info, i) =>
    info.pageNumbers.forEach((page) => {
      const listed = onPage.get(page);
      if (listed) listed.push(i);
      else onPage.set(page, [i]);
    }),
  );
  const pick = (page: number, keep: (j: number) => boolean) => (onPage.get(page) ?? []).filter(keep).map((j) => infos[j]!);
  for (let i = 0; i < laid.length; i++) {
    const ordinal = ordinals.get(laid[i]!);
    if (ordinal === undefined || ordinal < answered.count) continue;
    const info = infos[i]!;
    const page = info.pageNumbers[0]!;
    // The rule looks at the heading's page and the next: both must be whole.
    if (!whole && pages < page + 2) return {};
    answered.count = ordinal + 1;
    const around: NodesAround = {
      getFollowingNodesOnPage: () => pick(page, (j) => j > i),
      getNodesOnNextPage: () => pick(page + 1, (j) => j > i),
      getPreviousNodesOnPage: () => pick(page, (j) => j < i),
    };
    if (rule(info, around)) return { moved: { ordinal, node: laid[i]!, page } };
  }
  return {};
}

/** The pages a unit's laid-out nodes stand on, and the top of its first line. */
function span(nodes: readonly PdfNode[]): { first: number; last: number; top?: number; below?: number } {
  let first = Infinity;
  let last = 0;
  let top: number | undefined;
  let below: number | undefined;
  for (const node of nodes) {
    for (const position of positionsOf(node)) {
      if (position.pageNumber < first) {
        first = position.pageNumber;
        top = position.top;
        below = position.verticalRatio * position.pageInnerHeight;
      }
      last = Math.max(last, position.pageNumber);
    }
  }
  return { first, last, top, below };
}

/** Page `page` (from 1) without what stands from `top` down: the part of it before a moved heading. */
function pageAbove(page: LaidOutPage, top: number): LaidOutPage {
  return { ...page, items: page.items.filter(({ item }) => item.y < top) };
}

/** Lays out and draws `content` stretch by stretch; the rule's moves are written into it as page breaks. */
export function writeParts(content: PdfNode[], layout: PartsLayout, options: PartsOptions = {}): void {
  const target = options.pages ?? STRETCH_PAGES;
  const units = contentUnits(content);
  const headingsBefore = [0];
  for (const unit of units) headingsBefore.push(headingsBefore.at(-1)! + countHeadings(nodeAt(content, unit)));
  const answered = { count: 0 };
  let start = 0;
  let run = options.firstUnits ?? FIRST_UNITS;
  // How the stretch opens: the space above its first line, and where the whole flow put that line.
  let lead: number | null = null;
  let expectedTop: number | null = null;
  // How far below the top margin the whole flow put the first line of the stretch to come.
  let below: number | null = null;
  let adjusted = false;
  const limit = options.pageLimit;
  const checkLimit = (more: number) => {
    if (limit && layout.pageCount + more > limit.pages) throw new Error(limit.failure);
  };

  while (start < units.length) {
    const end = Math.min(units.length, start + run);
    const { nodes, unitNodes } = assemble(content, units.slice(start, end));
    // Text's first line stands as far below the top margin as the space above it; a table's
    // first row stands below its header too, so its lead is found by laying it out.
    if (below !== null) lead = opensWithTable(nodes[0]!) ? 0 : below;
    below = null;
    if (lead !== null) openPart(nodes, lead);
    const pages = layout.layOut(nodes);
    const whole = end === units.length;
    // Later content only adds pages.
    checkLimit(pages.length);
    const spans = unitNodes.map(span);
    const firstOf = (u: number) => spans[u]!.first;
    const lastOf = (u: number) => spans[u]!.last;
    const topOf = (u: number) => spans[u]!.top;

    if (expectedTop !== null && lead !== null) {
      const top = topOf(0);
      if (top !== undefined && Math.abs(top - expectedTop) > 0.01 && !adjusted) {
        lead += expectedTop - top;
        adjusted = true;
        continue;
      }
    }
    expectedTop = null;
    adjusted = false;

    const pending = options.rule !== undefined && headingsBefore[end]! > answered.count;
    const asked = pending ? askRule(options.rule!, nodes, pages.length, whole, headingsBefore[start]!, answered) : {};
    if (asked.moved) {
      const { ordinal, node, page } = asked.moved;
      const original = headingOf(content, units, start, end, headingsBefore, ordinal);
      original.pageBreak = "before";
      // A heading that opens its unit opens the next stretch; one inside a unit is laid out again.
      let u = start;
      while (headingsBefore[u + 1]! <= ordinal) u++;
      const opens = u > start && topOf(u - start) === positionsOf(node)[0]?.top && firstOf(u - start) === page;
      if (opens) {
        const top = positionsOf(node)[0]!.top;
        layout.draw([...pages.slice(0, page - 1), pageAbove(pages[page - 1]!, top)]);
        options.drawn?.();
        lead = Array.isArray(original.margin) ? (original.margin[1] as number) : 0;
        run = Math.max(run, 2 * (u - start));
        start = u;
      }
      continue;
    }
    if (whole) {
      layout.draw(pages);
      options.drawn?.();
      return;
    }
    // The last unit before which the flow starts a page, every heading before it answered.
    let cut = -1;
    let before = 0;
    for (let u = 1; u < end - start; u++) {
      before = Math.max(before, lastOf(u - 1));
      if (headingsBefore[start + u]! > answered.count) break;
      if (firstOf(u) === before + 1 && before >= 1) cut = u;
    }
    if (cut < 0) {
      run *= 2;
      continue;
    }
    const partPages = firstOf(cut) - 1;
    layout.draw(pages.slice(0, partPages));
    options.drawn?.();
    expectedTop = topOf(cut)!;
    below = Math.max(0, spans[cut]!.below ?? 0);
    // The next run as long as this one was, per page, for the pages aimed at.
    run = Math.max(FIRST_UNITS, Math.ceil((cut / partPages) * target * 1.1));
    start += cut;
  }
}

function headingOf(content: PdfNode[], units: UnitPath[], start: number, end: number, headingsBefore: number[], ordinal: number): PdfNode {
  for (let u = start; u < end; u++) {
    if (headingsBefore[u + 1]! <= ordinal) continue;
    const found: PdfNode[] = [];
    collectHeadings(nodeAt(content, units[u]!), found);
    return found[ordinal - headingsBefore[u]!]!;
  }
  throw new Error("heading not found");
}

function collectHeadings(value: unknown, into: PdfNode[]): void {
  if (Array.isArray(value)) value.forEach((item) => collectHeadings(item, into));
  else if (typeof value === "object" && value !== null) {
    const node = value as PdfNode;
    if (node.headlineLevel !== undefined) into.push(node);
    Object.values(node).forEach((item) => collectHeadings(item, into));
  }
}
