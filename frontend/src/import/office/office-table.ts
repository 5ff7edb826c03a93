// Worksheet and slide tables: escaped cells in a pipe table, within the table limits.
import { pipeTable } from "../office-text";
import { officeText } from "./office-xml";

const MAX_ROWS = 1_000;
const MAX_COLUMNS = 32;

export function officeTable(rows: readonly (readonly string[])[]): string {
  if (rows.length > MAX_ROWS || rows.some((row) => row.length > MAX_COLUMNS)) {
    throw new Error("Tables support up to 1,000 rows and 32 columns.");
  }
  return pipeTable(rows.map((row) => row.map(officeText)));
}
