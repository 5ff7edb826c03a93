// Reading and writing Markdown pipe tables: the table editor, the tab-separated paste and
// the HTML conversion all go through these.
import { FenceScanner } from "./fence-scanner";

export type TableRow = string[];

export interface LocatedTable {
  /** Offset of the header line's start. */
  from: number;
  /** Offset of the last body line's end, before its line break. */
  to: number;
  source: string;
  /** Header first, every row padded to the widest row. */
  rows: TableRow[];
  /** One delimiter cell per column; "---" where the table's own delimiter row is shorter. */
  align: string[];
}

const DELIMITER_CELL = /^:?-{3,}:?$/;
const PLAIN_DELIMITER = "---";

export const TABULAR_MAX_CHARACTERS = 500_000;
export const TABULAR_MAX_LINES = 1_000;
export const TABULAR_MAX_COLUMNS = 50;

export function isDelimiterCell(cell: string): boolean {
  return DELIMITER_CELL.test(cell);
}

/** The cells of one table line; "\|" is a literal pipe, and pipes inside code spans do not split. */
export function parseTableRow(line: string): TableRow {
  let body = line.trim();
  if (body.startsWith("|")) body = body.slice(1);
  if (body.endsWith("|") && !body.endsWith("\\|")) body = body.slice(0, -1);

  const cells: string[] = [];
  let cell = "";
  let openRun = 0;
  let i = 0;
  while (i < body.length) {
    const ch = body[i]!;
    if (ch === "`") {
      let end = i;
      while (body[end] === "`") end++;
      const run = end - i;
      if (openRun === 0) openRun = run;
      else if (run === openRun) openRun = 0;
      cell += body.slice(i, end);
      i = end;
    } else if (ch === "\\" && body[i + 1] === "|") {
      cell += "|";
      i += 2;
    } else if (ch === "|" && openRun === 0) {
      cells.push(cell);
      cell = "";
      i++;
    } else {
      cell += ch;
      i++;
    }
  }
  cells.push(cell);
  return cells.map((c) => c.trim());
}

const isBlank = (line: string) => line.trim() === "";

/** The table containing the 1-based `line` of `text`, outside fenced code, or null. */
export function findTableAt(text: string, line: number): LocatedTable | null {
  const lines = text.split("\n");
  const starts: number[] = [];
  let offset = 0;
  for (const l of lines) {
    starts.push(offset);
    offset += l.length + 1;
  }
  const target = line - 1;
  const fences = new FenceScanner();
  for (let i = 0; i < lines.length && i <= target; i++) {
    if (fences.isCode(lines[i]!) || !lines[i]!.includes("|") || i === lines.length - 1) continue;
    const header = parseTableRow(lines[i]!);
    const delimiter = parseTableRow(lines[i + 1]!);
    if (header.length !== delimiter.length || !delimiter.every(isDelimiterCell)) continue;
    let last = i + 1;
    while (last + 1 < lines.length && !isBlank(lines[last + 1]!) && lines[last + 1]!.includes("|")) last++;
    if (target <= last) {
      const from = starts[i]!;
      const to = starts[last]! + lines[last]!.length;
      const rows = [header, ...lines.slice(i + 2, last + 1).map(parseTableRow)];
      const width = Math.max(...rows.map((row) => row.length));
      return {
        from,
        to,
        source: text.slice(from, to),
        rows: rows.map((row) => pad(row, width, "")),
        align: pad(delimiter, width, PLAIN_DELIMITER),
      };
    }
    // A table starting on a later line of this one, except its last, ends where this one
    // does, before `line`: skip those lines (still through the fence scanner) so the scan
    // stays linear.
    while (i < last - 1) fences.isCode(lines[++i]!);
  }
  return null;
}

function pad(row: readonly string[], width: number, filler: string): string[] {
  return Array.from({ length: width }, (_, k) => row[k] ?? filler);
}

function writeCell(cell: string): string {
  return cell.replace(/\r\n|\r|\n/g, "<br>").replace(/\|/g, "\\|");
}

/** The pipe-table text of `rows` (header first), without a final line break. */
export function writeTable(rows: readonly (readonly string[])[], alignments?: readonly string[]): string {
  const header = rows[0];
  if (!header || header.length === 0) throw new Error("A table needs a header and at least one column.");
  const width = header.length;
  const line = (cells: readonly string[]) => `| ${cells.map(writeCell).join(" | ")} |`;
  const delimiter = pad(alignments ?? [], width, PLAIN_DELIMITER).map((cell) =>
    isDelimiterCell(cell) ? cell : PLAIN_DELIMITER,
  );
  return [
    line(pad(header, width, "")),
    `| ${delimiter.join(" | ")} |`,
    ...rows.slice(1).map((row) => line(pad(row, width, ""))),
  ].join("\n");
}

/** The table for tab-separated text (as copied from a spreadsheet), or null when it is not one. */
export function tabularToTable(text: string): string | null {
  if (!text.includes("\t") || text.length > TABULAR_MAX_CHARACTERS) return null;
  // Only line breaks are stripped: a trailing tab is an empty last cell.
  const lines = text.replace(/\r\n?/g, "\n").replace(/\n+$/, "").split("\n");
  if (lines.length < 2 || lines.length > TABULAR_MAX_LINES) return null;
  const rows = lines.map((l) => l.split("\t"));
  const columns = rows[0]!.length;
  if (columns < 2 || columns > TABULAR_MAX_COLUMNS) return null;
  if (rows.some((row) => row.length !== columns)) return null;
  return writeTable(rows);
}
