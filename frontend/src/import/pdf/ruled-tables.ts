// Drawn paths gathered into clusters: a cluster whose rules make a grid is a table, rebuilt
// cell by cell from the text inside; a large cluster of drawing is a figure.
import type { Box, PdfGraphicsBox, PdfTextBox } from "../../shared/pdf";
import { RULE_THICKNESS } from "../../shared/pdf/graphics-boxes";
import { escapeMarkdownText } from "../escape-markdown-text";
import { bottom, distinctPositions, liesIn, right, touches, union } from "./geometry";
import { groupLines, joinLines, wordsOf } from "./group-lines";

export const TOO_MANY_PATHS = "This PDF page contains too many separate drawing paths.";
const MAX_PATHS = 5_000;

export interface Cluster {
  box: Box;
  members: Box[];
}

export type ClusterResult =
  | { kind: "table"; box: Box; markdown: string; /** The text boxes that went into its cells. */ taken: Set<PdfTextBox> }
  | { kind: "figure"; box: Box }
  | null;

// A spreadsheet prints a year by month, or more, in one grid.
const MAX_COLUMN_EDGES = 41;
const MAX_ROW_EDGES = 80;

/** The drawn paths of a page, without page frames. */
export function pagePaths(graphics: readonly PdfGraphicsBox[], W: number, H: number): PdfGraphicsBox[] {
  const paths = graphics.filter((g) => g.kind === "path" && !(g.width > 0.94 * W && g.height > 0.8 * H));
  if (paths.length > MAX_PATHS) throw new Error(TOO_MANY_PATHS);
  return paths;
}

const TOUCH = 3;
const GRID_SIDE = 32;

interface Gathering extends Cluster {
  /** When it was made: the clusters are given in that order. */
  made: number;
  alive: boolean;
  /** The last search that met it, so a search counts it once. */
  seen: number;
}

/**
 * Each path, in order, joins every cluster whose box it touches within 3 points into one. The
 * clusters are found through a coarse grid over the paths' extent, so a path meets only the
 * clusters near it, and a merge moves the smaller clusters' members into the largest one's
 * list (their order is of no account): a page of many paths costs neither their square in
 * tests nor in copies.
 */
export function clusterPaths(paths: readonly Box[]): Cluster[] {
  if (paths.length === 0) return [];
  const extent = union(paths);
  const cellWidth = Math.max(extent.width / GRID_SIDE, 1);
  const cellHeight = Math.max(extent.height / GRID_SIDE, 1);
  const cell = (value: number, origin: number, size: number) => {
    const index = Math.min(GRID_SIDE - 1, Math.max(0, Math.floor((value - origin) / size)));
    return Number.isNaN(index) ? 0 : index;
  };
  const grid: Gathering[][] = Array.from({ length: GRID_SIDE * GRID_SIDE }, () => []);
  /** The grid cells under a box grown by `margin`: first and last column, first and last row. */
  const cellsOf = (box: Box, margin: number): [number, number, number, number] => [
    cell(box.x - margin, extent.x, cellWidth),
    cell(right(box) + margin, extent.x, cellWidth),
    cell(box.y - margin, extent.y, cellHeight),
    cell(box.y + box.height + margin, extent.y, cellHeight),
  ];
  /** Enters `gathering` in the cells of `cells` outside `known` (the cells it is already in). */
  const enter = (gathering: Gathering, cells: readonly number[], known?: readonly number[]) => {
    const [left, last, top, foot] = cells;
    for (let row = top!; row <= foot!; row++) {
      for (let column = left!; column <= last!; column++) {
        if (known && column >= known[0]! && column <= known[1]! && row >= known[2]! && row <= known[3]!) {
          column = known[1]!;
          continue;
        }
        grid[row * GRID_SIDE + column]!.push(gathering);
      }
    }
  };
  const all: Gathering[] = [];
  let made = 0;
  paths.forEach((path, search) => {
    const joined: Gathering[] = [];
    const [left, last, top, foot] = cellsOf(path, TOUCH);
    for (let row = top; row <= foot; row++) {
      for (let column = left; column <= last; column++) {
        // Merged clusters leave the cells as they are met.
        const here = grid[row * GRID_SIDE + column]!;
        let kept = 0;
        for (const gathering of here) {
          if (!gathering.alive) continue;
          here[kept++] = gathering;
          if (gathering.seen === search) continue;
          gathering.seen = search;
          if (touches(gathering.box, path, TOUCH)) joined.push(gathering);
        }
        here.length = kept;
      }
    }
    if (joined.length === 0) {
      const gathering: Gathering = { box: union([path]), members: [path], made: made++, alive: true, seen: search };
      all.push(gathering);
      enter(gathering, cellsOf(gathering.box, 0));
      return;
    }
    // The largest cluster takes the others in, as the merged cluster made now; it is entered
    // only in the cells its box grows into.
    const largest = joined.reduce((a, b) => (b.members.length > a.members.length ? b : a));
    for (const gathering of joined) {
      if (gathering === largest) continue;
      gathering.alive = false;
      for (const member of gathering.members) largest.members.push(member);
    }
    largest.members.push(path);
    const before = cellsOf(largest.box, 0);
    largest.box = union([path, ...joined.map((gathering) => gathering.box)]);
    largest.made = made++;
    enter(largest, cellsOf(largest.box, 0), before);
  });
  return all
    .filter((gathering) => gathering.alive)
    .sort((a, b) => a.made - b.made)
    .map(({ box, members }) => ({ box, members }));
}

/** The index of the cell that holds coordinate `z` between `edges`, or null outside them. */
export function cellIndex(z: number, edges: readonly number[]): number | null {
  if (z < edges[0]! - 1 || z > edges[edges.length - 1]! + 1) return null;
  for (let index = 1; index < edges.length; index++) if (edges[index]! > z) return index - 1;
  return edges.length - 2;
}

const SWITCH_LIKE = /^[-/][\p{L}\p{N}_]/u;

function tableMarkdown(rows: string[][]): string {
  const line = (cells: readonly string[]) => `| ${cells.join(" | ")} |`;
  const columns = rows[0]!.length;
  const header = SWITCH_LIKE.test(rows[0]![0]!) ? [Array.from({ length: columns }, (_, i) => `Column ${i + 1}`)] : [];
  const all = [...header, ...rows];
  return [line(all[0]!), line(Array(columns).fill("---")), ...all.slice(1).map(line)].join("\n");
}

/**
 * `box` cut into its words when it runs across one of the inner `edges`, each word placed by
 * its share of the characters: without tags to keep them apart, the PDF library joins the
 * words of neighbouring cells on a line into one text item.
 */
function wordsAcrossEdges(box: PdfTextBox, edges: readonly number[]): PdfTextBox[] {
  const crosses = edges.slice(1, -1).some((edge) => box.x < edge - 1 && right(box) > edge + 1);
  if (!crosses) return [box];
  return wordsOf(box);
}

/** The length of `edges`' span that `rules` (along one axis) cover, overlaps counted once. */
function coveredLength(rules: readonly { start: number; end: number }[], from: number, to: number): number {
  const spans = rules.map(({ start, end }) => [Math.max(start, from), Math.min(end, to)] as const).filter(([a, b]) => b > a);
  spans.sort((a, b) => a[0] - b[0]);
  let covered = 0;
  let reached = from;
  for (const [start, end] of spans) {
    if (end <= reached) continue;
    covered += end - Math.max(start, reached);
    reached = end;
  }
  return covered;
}

/**
 * Enough rules for a grid: a rule per cell side along the first row and column, or (as
 * spreadsheets draw them) rules that run the length of the grid, whose count says nothing
 * of the cells they bound.
 */
function enoughRules(horizontal: readonly Box[], vertical: readonly Box[], X: readonly number[], Y: readonly number[]): boolean {
  if (horizontal.length >= X.length - 1 && vertical.length >= Y.length - 1) return true;
  const [left, rightEdge, top, bottomEdge] = [X[0]!, X[X.length - 1]!, Y[0]!, Y[Y.length - 1]!];
  const across = coveredLength(horizontal.map((m) => ({ start: m.x, end: right(m) })), left, rightEdge);
  const down = coveredLength(vertical.map((m) => ({ start: m.y, end: m.y + m.height })), top, bottomEdge);
  return across >= 0.95 * (rightEdge - left) && down >= 0.95 * (bottomEdge - top);
}

/** The y at which most of `vertical` rules start (or end): a grid's edge, drawn or not. */
function commonEnd(vertical: readonly Box[], end: (rule: Box) => number): number[] {
  const ends = vertical.map(end);
  const most = distinctPositions(ends)
    .map((value) => ({ value, count: ends.filter((other) => Math.abs(other - value) <= 2).length }))
    .reduce((a, b) => (b.count > a.count ? b : a), { value: 0, count: 0 });
  return most.count >= 2 && most.count > vertical.length / 2 ? [most.value] : [];
}

/**
 * The row edges of a grid: its horizontal rules, the top and foot of its vertical rules (a
 * row without a rule of its own under a header), and a shaded header band over the grid,
 * which stands in for the rules above and below the header row.
 */
function rowEdges(horizontal: readonly Box[], vertical: readonly Box[], X: readonly number[], shading: readonly Box[]): number[] {
  const Y = distinctPositions([...horizontal.map((m) => m.y), ...commonEnd(vertical, (rule) => rule.y), ...commonEnd(vertical, bottom)]);
  if (Y.length === 0) return Y;
  const band = shading.find(
    (fill) => fill.x <= X[0]! + 2 && right(fill) >= X[X.length - 1]! - 2 && Math.abs(bottom(fill) - Y[0]!) <= 2 && fill.height > 4,
  );
  return band ? distinctPositions([band.y, ...Y]) : Y;
}

function ruledTable(cluster: Cluster, text: readonly PdfTextBox[], shading: readonly Box[]): { box: Box; markdown: string; taken: Set<PdfTextBox> } | null {
  const horizontal = cluster.members.filter((m) => m.height < RULE_THICKNESS && m.width > 12);
  const vertical = cluster.members.filter((m) => m.width < RULE_THICKNESS && m.height > 8);
  const X = distinctPositions(vertical.map((m) => m.x));
  const Y = X.length < 3 ? [] : rowEdges(horizontal, vertical, X, unitedBands(shading));
  if (X.length < 3 || X.length > MAX_COLUMN_EDGES || Y.length < 3 || Y.length > MAX_ROW_EDGES) return null;
  if (!enoughRules(horizontal, vertical, X, Y)) return null;
  const cells: PdfTextBox[][][] = Array.from({ length: Y.length - 1 }, () => Array.from({ length: X.length - 1 }, () => []));
  const taken = new Set<PdfTextBox>();
  for (const item of text) {
    // Outside the grid's rows, or clear of its columns, no word of the box has a cell: it is
    // not cut into words for every grid of the page.
    if (cellIndex(item.y + item.height / 2, Y) === null || right(item) < X[0]! - 1 || item.x > X[X.length - 1]! + 1) continue;
    for (const box of wordsAcrossEdges(item, X)) {
      const column = cellIndex(box.x + box.width / 2, X);
      const row = cellIndex(box.y + box.height / 2, Y);
      if (column === null || row === null) continue;
      cells[row]![column]!.push(box);
      taken.add(item);
    }
  }
  const rows = cells.map((row) => row.map((boxes) => escapeMarkdownText(joinLines(groupLines(boxes)))));
  if (rows.length < 2 || rows[0]!.filter((cell) => cell !== "").length < 2) return null;
  // A header band above the rules belongs to the table's box.
  const box = union([cluster.box, { x: X[0]!, y: Y[0]!, width: X[X.length - 1]! - X[0]!, height: Y[Y.length - 1]! - Y[0]! }]);
  return { box, markdown: tableMarkdown(rows), taken };
}

/** Whether `members` hold at least `count` drawn shapes without text on them (a cell's shading or a note's frame is no picture). */
function hasDrawing(members: readonly Box[], region: Box, text: readonly PdfTextBox[], count: number): boolean {
  const inside = text.filter((box) => liesIn(box, region));
  let found = 0;
  for (const member of members) {
    if (!inside.some((box) => liesIn(box, member)) && ++found >= count) return true;
  }
  return false;
}

/** Fills side by side on one band (a header row shaded cell by cell) as one band each. */
function unitedBands(shading: readonly Box[]): Box[] {
  const bands: Box[] = [];
  for (const fill of [...shading].sort((a, b) => a.y - b.y || a.x - b.x)) {
    const last = bands[bands.length - 1];
    if (last && Math.abs(last.y - fill.y) <= 1 && Math.abs(bottom(last) - bottom(fill)) <= 1 && fill.x <= right(last) + 2) {
      bands[bands.length - 1] = union([last, fill]);
    } else {
      bands.push(fill);
    }
  }
  return bands;
}

/** What a cluster is on a page of size W × H: a table, a figure, or neither. `shading` holds the page's fills. */
export function readCluster(cluster: Cluster, text: readonly PdfTextBox[], W: number, H: number, shading: readonly Box[] = []): ClusterResult {
  const table = ruledTable(cluster, text, shading);
  if (table !== null) return { kind: "table", ...table };
  const { box } = cluster;
  if (box.width > 40 && box.height > 30 && box.width < 0.95 * W && box.height < 0.9 * H && hasDrawing(cluster.members, box, text, 3)) {
    return { kind: "figure", box };
  }
  return null;
}
