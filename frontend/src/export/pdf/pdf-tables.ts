// Tables as pdfmake tables whose columns, padding and rules together fill the content width
// exactly; more than eight columns are cut into groups that each repeat the first column.
import type { Token } from "markdown-it";
import { withFormulas } from "./pdf-formulas";
import { inlineRuns } from "./pdf-inline";
import { HEADER_FILL, SECONDARY, type PdfContext, type PdfNode } from "./pdf-context";

export const TOO_MANY_COLUMNS = "PDF tables support up to 32 columns.";
export const WIDE_TABLES = "Wide tables are split into column groups, repeating the first column.";

const MAX_COLUMNS = 32;
const GROUP_COLUMNS = 8;
const PADDING = 4;
const RULE_WIDTH = 1;

// Fixed, so the widths below can account for every point a column takes beside its text.
const LAYOUT = {
  hLineWidth: () => RULE_WIDTH,
  vLineWidth: () => RULE_WIDTH,
  paddingLeft: () => PADDING,
  paddingRight: () => PADDING,
};

const CELL_MARGIN = [2, 3, 2, 3];

const ALIGNMENT = /text-align:\s*(left|center|right)/;

/** The rows of the table whose opening token is at `start`, and the index after its closing token. */
export function tableRows(tokens: readonly Token[], start: number, context: PdfContext): { rows: PdfNode[][]; next: number } {
  const rows: PdfNode[][] = [];
  let row: PdfNode[] = [];
  let cell: Token | null = null;
  let i = start + 1;
  for (; i < tokens.length && tokens[i]!.type !== "table_close"; i++) {
    const token = tokens[i]!;
    if (token.type === "tr_open") row = [];
    else if (token.type === "tr_close") rows.push(row);
    else if (token.type === "th_open" || token.type === "td_open") cell = token;
    else if (token.type === "inline" && cell) {
      const children = token.children ?? [];
      const pieces = withFormulas(children, context, (text) => ({ text }));
      const node: PdfNode = pieces ? { stack: pieces, margin: CELL_MARGIN } : { text: inlineRuns(children, context), margin: CELL_MARGIN };
      const alignment = ALIGNMENT.exec(cell.attrGet("style") ?? "")?.[1];
      if (alignment) node.alignment = alignment;
      if (cell.type === "th_open") Object.assign(node, { bold: true, fillColor: HEADER_FILL });
      row.push(node);
      cell = null;
    }
  }
  return { rows, next: i + 1 };
}

/** `cell` with every formula drawing it holds scaled down into `room` points of width. */
function fitFormulas(cell: PdfNode, room: number): PdfNode {
  if (!Array.isArray(cell.stack)) return cell;
  const fitted = (cell.stack as PdfNode[]).map((piece) => {
    const width = piece.width as number | undefined;
    if (piece.svg === undefined || width === undefined || width <= room) return piece;
    return { ...piece, width: room, height: ((piece.height as number) * room) / width };
  });
  return { ...cell, stack: fitted };
}

function tableNode(rows: PdfNode[][], columns: number, width: number): PdfNode {
  const columnWidth = (width - columns * 2 * PADDING - (columns + 1) * RULE_WIDTH) / columns;
  const room = columnWidth - CELL_MARGIN[0]! - CELL_MARGIN[2]!;
  const body = rows.map((row) => row.map((cell) => fitFormulas(cell, room)));
  return {
    table: { headerRows: 1, widths: Array.from({ length: columns }, () => columnWidth), body },
    layout: LAYOUT,
    fontSize: 9,
    margin: [0, 5, 0, 12],
  };
}

export function tableNodes(rows: PdfNode[][], context: PdfContext): PdfNode[] {
  const columns = rows[0]?.length ?? 0;
  if (columns > MAX_COLUMNS) throw new Error(TOO_MANY_COLUMNS);
  if (columns <= GROUP_COLUMNS) return columns === 0 ? [] : [tableNode(rows, columns, context.width)];
  context.warnings.add(WIDE_TABLES);
  const nodes: PdfNode[] = [];
  for (let start = 1; start < columns; start += GROUP_COLUMNS - 1) {
    const end = Math.min(columns, start + GROUP_COLUMNS - 1);
    nodes.push({ text: `Table columns ${start + 1}–${end} of ${columns}`, fontSize: 9, color: SECONDARY, margin: [0, 8, 0, 4] });
    const group = rows.map((row) => [{ ...row[0] }, ...row.slice(start, end)]);
    nodes.push(tableNode(group, end - start + 1, context.width));
  }
  return nodes;
}
