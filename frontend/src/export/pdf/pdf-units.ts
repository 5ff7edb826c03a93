// The content as a row of units, the places where the PDF may start a fresh part: every
// top-level node, and inside a long list, quote or table each item, child or row, so that
// a table of 60,000 rows can be laid out a few pages at a time. Any run of units is put back
// together as the nodes it came from, cut to the run.
import type { PdfNode } from "./pdf-context";

// A container with more parts than this is cut into its parts; a shorter one stays whole.
const LONG_CONTAINER = 32;
// An ordered list indents its items by its widest number, so each cut of one would indent by
// its own: only a list long enough to hold thousands of pages is cut.
const LONG_ORDERED_LIST = 2_000;

const CHILD_KEYS = ["stack", "ul", "ol"] as const;

/** A unit: the indices from the content down to its node (a table row's last index counts its body rows). */
export type UnitPath = readonly number[];

interface Parts {
  key: (typeof CHILD_KEYS)[number] | "table";
  items: unknown[];
  /** Items kept in every cut of the container: a table's header rows. */
  kept: number;
}

function partsOf(node: PdfNode): Parts | null {
  if (node.unbreakable) return null;
  const table = node.table as { body: unknown[][]; headerRows?: number } | undefined;
  if (table) return { key: "table", items: table.body, kept: table.headerRows ?? 0 };
  for (const key of CHILD_KEYS) if (Array.isArray(node[key])) return { key, items: node[key] as unknown[], kept: 0 };
  return null;
}

function isNode(value: unknown): value is PdfNode {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A deep copy that pdfmake may lay out (it writes its measurements into the nodes). */
export function layoutCopy<T>(value: T): T {
  if (Array.isArray(value)) return value.map(layoutCopy) as T;
  if (!isNode(value)) return value;
  const copy: PdfNode = {};
  for (const [key, item] of Object.entries(value)) copy[key] = layoutCopy(item);
  return copy as T;
}

/** The units of `content`, in document order. */
export function contentUnits(content: readonly PdfNode[]): UnitPath[] {
  const units: UnitPath[] = [];
  const walk = (node: unknown, path: number[]) => {
    const parts = isNode(node) ? partsOf(node) : null;
    if (!parts || parts.items.length - parts.kept <= (parts.key === "ol" ? LONG_ORDERED_LIST : LONG_CONTAINER)) {
      units.push(path);
      return;
    }
    for (let i = parts.kept; i < parts.items.length; i++) {
      if (parts.key === "table") units.push([...path, i]);
      else walk(parts.items[i], [...path, i]);
    }
  };
  content.forEach((node, i) => walk(node, [i]));
  return units;
}

/** What `assemble` gives: the nodes, and for each unit the copies that hold its laid-out positions. */
export interface Assembled {
  nodes: PdfNode[];
  unitNodes: PdfNode[][];
}

const withTopMargin = (node: PdfNode, top: number): PdfNode =>
  Array.isArray(node.margin) ? { ...node, margin: [node.margin[0], top, node.margin[2], node.margin[3]] } : node;

const withBottomMargin = (node: PdfNode): PdfNode =>
  Array.isArray(node.margin) ? { ...node, margin: [node.margin[0], node.margin[1], node.margin[2], 0] } : node;

/**
 * Copies of the nodes that units `paths` (consecutive, in order) cover, each container cut to the
 * parts among them; a container cut after its start keeps no space above, one cut before its
 * end none below, and an ordered list counts on from where it was cut.
 */
export function assemble(items: readonly unknown[], paths: readonly UnitPath[], depth = 0, unitNodes: PdfNode[][] = []): Assembled {
  const nodes: PdfNode[] = [];
  let i = 0;
  while (i < paths.length) {
    const index = paths[i]![depth]!;
    let end = i + 1;
    while (end < paths.length && paths[end]![depth] === index) end++;
    const node = items[index] as PdfNode;
    if (paths[i]!.length === depth + 1) {
      const copy = layoutCopy(node);
      nodes.push(copy);
      unitNodes.push([copy]);
    } else {
      nodes.push(cutContainer(node, paths.slice(i, end), depth + 1, unitNodes));
    }
    i = end;
  }
  return { nodes, unitNodes };
}

function cutContainer(node: PdfNode, paths: readonly UnitPath[], depth: number, unitNodes: PdfNode[][]): PdfNode {
  const parts = partsOf(node)!;
  const first = paths[0]![depth]!;
  const last = paths.at(-1)![depth]!;
  let cut: PdfNode;
  if (parts.key === "table") {
    const table = node.table as PdfNode;
    const header = layoutCopy(parts.items.slice(0, parts.kept));
    const rows = layoutCopy(parts.items.slice(first, last + 1)) as PdfNode[][];
    rows.forEach((row) => unitNodes.push(row));
    cut = { ...layoutCopy({ ...node, table: { ...table, body: [] } }), table: { ...layoutCopy({ ...table, body: [] }), body: [...header, ...rows] } };
  } else {
    const inner = assemble(parts.items, paths, depth, unitNodes);
    cut = { ...layoutCopy({ ...node, [parts.key]: [] }), [parts.key]: inner.nodes };
    if (parts.key === "ol") cut.start = ((node.start as number | undefined) ?? 1) + first;
  }
  if (first > parts.kept) cut = withTopMargin(cut, 0);
  if (last < parts.items.length - 1) cut = withBottomMargin(cut);
  return cut;
}

/** The chain of first nodes from `node` down: what a part that starts with `node` starts with. */
function leadChain(node: PdfNode): PdfNode[] {
  const chain: PdfNode[] = [];
  for (let at: PdfNode | undefined = node; at; ) {
    chain.push(at);
    const parts = partsOf(at);
    const next = parts && parts.key !== "table" ? parts.items[0] : undefined;
    at = isNode(next) ? next : undefined;
  }
  return chain;
}

/** Whether the first line of a part that begins with `node` stands below more than its top margins: a table's header row. */
export function opensWithTable(node: PdfNode): boolean {
  return leadChain(node).some((at) => at.table !== undefined);
}

/**
 * Readies the first of `nodes` to open a part on a fresh page: no page break before it (pdfmake
 * would leave page 1 empty), and `lead` points of space above its first line in place of the
 * top margins along its chain of first nodes.
 */
export function openPart(nodes: PdfNode[], lead: number): void {
  const first = nodes[0];
  if (!first) return;
  for (const node of leadChain(first)) {
    delete node.pageBreak;
    if (Array.isArray(node.margin)) node.margin = withTopMargin(node, 0).margin;
  }
  const margin = Array.isArray(first.margin) ? (first.margin as number[]) : [0, 0, 0, 0];
  first.margin = [margin[0], lead, margin[2], margin[3]];
}
