// Drawn paths gathered into clusters: a cluster whose rules make a grid is a table, rebuilt
// cell by cell from the text inside; a large cluster of drawing is a figure.
import type { Box, PdfGraphicsBox, PdfTextBox } from "../../shared/pdf";
import { escapeMarkdownText } from "../escape-markdown-text";
import { distinctPositions, right, touches, union } from "./geometry";
import { groupLines } from "./group-lines";

export const TOO_MANY_PATHS = "This PDF page contains too many separate drawing paths.";
const MAX_PATHS = 5_000;

export interface Cluster {
  box: Box;
  members: Box[];
}

export type ClusterResult = { kind: "table"; box: Box; markdown: string } | { kind: "figure"; box: Box } | null;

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

function ruledTable(cluster: Cluster, text: readonly PdfTextBox[]): string | null {
  const horizontal = cluster.members.filter((m) => m.height < 1.5 && m.width > 12);
  const vertical = cluster.members.filter((m) => m.width < 1.5 && m.height > 8);
  const X = distinctPositions(vertical.map((m) => m.x));
  const Y = distinctPositions(horizontal.map((m) => m.y));
  if (X.length < 3 || X.length > 9 || Y.length < 3 || Y.length > 80) return null;
  if (horizontal.length < X.length - 1 || vertical.length < Y.length - 1) return null;
  const cells: PdfTextBox[][][] = Array.from({ length: Y.length - 1 }, () => Array.from({ length: X.length - 1 }, () => []));
  for (const box of text.flatMap((item) => wordsAcrossEdges(item, X))) {
    const column = cellIndex(box.x + box.width / 2, X);
    const row = cellIndex(box.y + box.height / 2, Y);
    if (column !== null && row !== null) cells[row]![column]!.push(box);
  }
  const rows = cells.map((row) => row.map((boxes) => escapeMarkdownText(groupLines(boxes).map((l) => l.text).join(" "))));
  if (rows.length < 2 || rows[0]!.filter((cell) => cell !== "").length < 2) return null;
  return tableMarkdown(rows);
}

/** What a cluster is on a page of size W × H: a table, a figure, or neither. */
export function readCluster(cluster: Cluster, text: readonly PdfTextBox[], W: number, H: number): ClusterResult {
  const markdown = ruledTable(cluster, text);
  if (markdown !== null) return { kind: "table", box: cluster.box, markdown };
  const { box } = cluster;
  if (box.width > 40 && box.height > 30 && cluster.members.length >= 3 && box.width < 0.95 * W && box.height < 0.9 * H) {
    return { kind: "figure", box };
  }
  return null;
}
