// An HTML table's cells placed on the grid a browser draws, each spanned column and row
// left empty after the cell that covers it, or null when the rows make no grid.

// HTML's own limit on a column span; and the grid cells laid out at most, so that spans on a
// page of many short rows cost no more than a bounded grid.
const MAX_SPAN = 1_000;
const MAX_GRID_CELLS = 250_000;

export interface HtmlCell {
  text: string;
  columns: number;
  rows: number;
}

function span(cell: Element, name: string): number {
  const value = Number(cell.getAttribute(name) ?? "1");
  return Number.isInteger(value) && value >= 1 ? value : 1;
}

export function htmlCell(cell: Element, text: string): HtmlCell {
  return { text, columns: Math.min(span(cell, "colspan"), MAX_SPAN), rows: span(cell, "rowspan") };
}

/**
 * The rows as a grid, or null for rows of unequal width (a layout table) and for a table
 * whose only spans are rows of one cell across it (an infobox: titles over label and value
 * rows), which read better as text. A row of cells that only span down (a pivot table's row
 * header over the rows below) is filled out.
 */
export function tableGrid(rows: readonly (readonly HtmlCell[])[]): string[][] | null {
  const grid: string[][] = [];
  const headersOnly: boolean[] = [];
  // How many more rows each column is covered for from above.
  const covered: number[] = [];
  let spansDown = false;
  let widestAcross = 0;
  let narrowestAcross = Infinity;
  let laidOut = 0;
  for (const [r, cells] of rows.entries()) {
    const line: string[] = [];
    let column = 0;
    for (const cell of cells) {
      while ((covered[column] ?? 0) > 0) line[column++] = "";
      const down = Math.min(cell.rows, rows.length - r);
      laidOut += cell.columns;
      if (laidOut > MAX_GRID_CELLS) return null;
      for (let k = 0; k < cell.columns; k++) {
        line[column] = k === 0 ? cell.text : "";
        covered[column++] = down;
      }
      spansDown ||= down > 1;
      if (cell.columns > 1) [widestAcross, narrowestAcross] = [Math.max(widestAcross, cell.columns), Math.min(narrowestAcross, cell.columns)];
    }
    laidOut += covered.length;
    if (laidOut > MAX_GRID_CELLS) return null;
    // A column covered from above past the row's last cell still belongs to the row.
    for (let c = 0; c < covered.length; c++) {
      if (covered[c]! > 0) line[c] ??= "";
      if (covered[c]! > 0) covered[c]!--;
    }
    grid.push(Array.from(line, (cell) => cell ?? ""));
    headersOnly.push(cells.length > 0 && cells.every((cell) => cell.rows > 1));
  }
  const width = Math.max(0, ...grid.map((line) => line.length));
  if (width === 0) return null;
  const partSpans = spansDown || (widestAcross > 0 && narrowestAcross < width);
  if (!partSpans) return widestAcross === 0 && grid.every((line) => line.length === width) ? grid : null;
  if (!grid.every((line, r) => line.length === width || headersOnly[r])) return null;
  return grid.map((line) => Array.from({ length: width }, (_, c) => line[c] ?? ""));
}
