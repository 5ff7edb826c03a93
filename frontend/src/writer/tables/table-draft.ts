// The working copy of one opening of the table editor: rows (header first), one alignment
// per column and the selected cell. Nothing here touches the document.
import type { LocatedTable } from "../../shared/markdown-tables";

export const MAX_TABLE_ROWS = 100;
export const MAX_TABLE_COLUMNS = 16;
export const TOO_LARGE = "Visual editing supports up to 100 rows and 16 columns. Edit larger tables in Source.";
export const HEADER_REQUIRED = "The header row is required. Select a body row.";

export interface TableDraft {
  rows: string[][];
  align: string[];
  row: number;
  column: number;
}

/** A copy of the located table, or a new two-column table; throws when it is too large to edit. */
export function draftOf(table: LocatedTable | null): TableDraft {
  const rows = table ? table.rows.map((row) => [...row]) : [["Column 1", "Column 2"], ["", ""]];
  const align = table ? [...table.align] : ["---", "---"];
  if (rows.length > MAX_TABLE_ROWS || (rows[0]?.length ?? 0) > MAX_TABLE_COLUMNS) throw new Error(TOO_LARGE);
  // ":---" says no more than "---".
  return { rows, align: align.map((cell) => (cell === ":---" ? "---" : cell)), row: 0, column: 0 };
}

export const canAddRow = (d: TableDraft) => d.rows.length < MAX_TABLE_ROWS;
export const canRemoveRow = (d: TableDraft) => d.rows.length > 1;
export const canAddColumn = (d: TableDraft) => d.align.length < MAX_TABLE_COLUMNS;
export const canRemoveColumn = (d: TableDraft) => d.align.length > 1;

export function addRow(d: TableDraft): void {
  if (!canAddRow(d)) return;
  d.rows.splice(d.row + 1, 0, d.align.map(() => ""));
  d.row += 1;
}

export function removeRow(d: TableDraft): void {
  if (d.row === 0) throw new Error(HEADER_REQUIRED);
  if (!canRemoveRow(d)) return;
  d.rows.splice(d.row, 1);
  d.row = Math.min(d.row, d.rows.length - 1);
}

export function addColumn(d: TableDraft): void {
  if (!canAddColumn(d)) return;
  for (const row of d.rows) row.splice(d.column + 1, 0, "");
  d.align.splice(d.column + 1, 0, "---");
  d.column += 1;
}

export function removeColumn(d: TableDraft): void {
  if (!canRemoveColumn(d)) return;
  for (const row of d.rows) row.splice(d.column, 1);
  d.align.splice(d.column, 1);
  d.column = Math.min(d.column, d.align.length - 1);
}
