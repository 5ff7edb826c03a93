// Drawn paths gathered into clusters: a cluster whose rules make a grid is a table, rebuilt
// cell by cell from the text inside; a large cluster of drawing is a figure.
import type { Box, PdfGraphicsBox, PdfTextBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import { distinctPositions, liesIn, right, touches, union } from "./geometry";
import { groupLines, joinLines } from "./group-lines";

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

export function clusterPaths(paths: readonly Box[]): Cluster[] {
  let clusters: Cluster[] = [];
  for (const path of paths) {
    const joined = clusters.filter((cluster) => touches(cluster.box, path, 3));
    clusters = clusters.filter((cluster) => !joined.includes(cluster));
    clusters.push({
      box: union([path, ...joined.map((cluster) => cluster.box)]),
      members: [path, ...joined.flatMap((cluster) => cluster.members)],
    });
  }
  return clusters;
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
  const perCharacter = box.width / box.text.length;
  return [...box.text.matchAll(/\S+/gu)].map((word) => ({ ...box, x: box.x + word.index * perCharacter, width: word[0].length * perCharacter, text: word[0] }));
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

function ruledTable(cluster: Cluster, text: readonly PdfTextBox[]): { markdown: string; taken: Set<PdfTextBox> } | null {
  const horizontal = cluster.members.filter((m) => m.height < 1.5 && m.width > 12);
  const vertical = cluster.members.filter((m) => m.width < 1.5 && m.height > 8);
  const X = distinctPositions(vertical.map((m) => m.x));
  const Y = distinctPositions(horizontal.map((m) => m.y));
  if (X.length < 3 || X.length > MAX_COLUMN_EDGES || Y.length < 3 || Y.length > MAX_ROW_EDGES) return null;
  if (!enoughRules(horizontal, vertical, X, Y)) return null;
  const cells: PdfTextBox[][][] = Array.from({ length: Y.length - 1 }, () => Array.from({ length: X.length - 1 }, () => []));
  const taken = new Set<PdfTextBox>();
  for (const item of text) {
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
  return { markdown: tableMarkdown(rows), taken };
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

/** What a cluster is on a page of size W × H: a table, a figure, or neither. */
export function readCluster(cluster: Cluster, text: readonly PdfTextBox[], W: number, H: number): ClusterResult {
  const table = ruledTable(cluster, text);
  if (table !== null) return { kind: "table", box: cluster.box, ...table };
  const { box } = cluster;
  if (box.width > 40 && box.height > 30 && box.width < 0.95 * W && box.height < 0.9 * H && hasDrawing(cluster.members, box, text, 3)) {
    return { kind: "figure", box };
  }
  return null;
}
