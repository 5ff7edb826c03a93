// A worksheet's cells cut into the blocks a reader sees on it: empty rows, and gaps of two
// or more empty columns, part tables that a sheet places apart, so that each table starts at
// its own header instead of sharing one grid with a title above it or a table beside it.
import { pipeTable } from "../office-text";

type Rows = readonly (readonly string[])[];

// One empty column is spacing inside a form; two or more stand between tables.
const COLUMN_GAP = 2;

const filled = (cell: string | undefined) => cell !== undefined && cell.trim() !== "";

/** Runs of rows that hold a value, as [first, end) pairs. */
function rowBands(rows: Rows, from: number, to: number, columnFrom: number, columnTo: number): [number, number][] {
  const bands: [number, number][] = [];
  let start = -1;
  for (let r = from; r <= to; r++) {
    let holds = false;
    const end = r < to ? Math.min(columnTo, rows[r]!.length) : 0;
    for (let c = columnFrom; c < end && !holds; c++) holds = filled(rows[r]![c]);
    if (holds && start < 0) start = r;
    if (!holds && start >= 0) {
      bands.push([start, r]);
      start = -1;
    }
  }
  return bands;
}

/** Runs of columns of a band that hold a value, joined across single empty columns. */
function columnRuns(rows: Rows, [from, to]: [number, number]): [number, number][] {
  let width = 0;
  for (let r = from; r < to; r++) width = Math.max(width, rows[r]!.length);
  const holds = Array<boolean>(width).fill(false);
  for (let r = from; r < to; r++) rows[r]!.forEach((cell, c) => (holds[c] ||= filled(cell)));
  const runs: [number, number][] = [];
  for (let c = 0; c < width; c++) {
    if (!holds[c]) continue;
    const last = runs.at(-1);
    if (last && c - last[1] < COLUMN_GAP) last[1] = c + 1;
    else runs.push([c, c + 1]);
  }
  return runs;
}

/** The sheet's blocks: a pipe table for each block of cells, a paragraph for a cell alone. */
export function sheetBlocks(rows: Rows): string[] {
  const blocks: string[] = [];
  for (const band of rowBands(rows, 0, rows.length, 0, Number.MAX_SAFE_INTEGER)) {
    for (const [columnFrom, columnTo] of columnRuns(rows, band)) {
      // A table beside a taller one starts and ends on rows of its own.
      for (const [from, to] of rowBands(rows, band[0], band[1], columnFrom, columnTo)) {
        const cells = rows.slice(from, to).map((row) => Array.from({ length: columnTo - columnFrom }, (_, k) => row[columnFrom + k] ?? ""));
        blocks.push(cells.length === 1 && cells[0]!.length === 1 ? cells[0]![0]! : pipeTable(cells));
      }
    }
  }
  return blocks;
}
