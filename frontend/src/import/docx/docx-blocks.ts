// The block structure of a DOCX body, a cell or a content control: paragraphs, runs of
// code lines gathered into one fenced block, and tables, which end as pipe tables.
import { pipeTable } from "../office-text";
import { attribute, childElements, childPath, firstChild, isElement } from "../xml/xml-lookups";
import type { DocxContext } from "./docx-context";
import { codeBlock, codeLine, paragraphBlock } from "./docx-paragraph";

export const TABLE_SPANS_INVALID = "This DOCX table is too large or has invalid column spans.";
export const TABLE_TOO_LARGE = "This DOCX table is too large to import.";
const MAX_COLUMNS = 32;
const MAX_ROWS = 1_000;

function span(element: Element | undefined, w: string, low: number, absent: number): number {
  if (!element) return absent;
  const value = attribute(element, w, "val") ?? "";
  const number = /^\d{1,2}$/.test(value) ? Number(value) : -1;
  if (number < low || number > MAX_COLUMNS) throw new Error(TABLE_SPANS_INVALID);
  return number;
}

function* cellText(cell: Element, context: DocxContext): Generator<void, string, undefined> {
  const outer = context.inCell;
  context.inCell = true;
  try {
    return (yield* bodyBlocks(cell, context)).join(" ").replace(/[\r\n]/g, " ");
  } finally {
    context.inCell = outer;
  }
}

function* tableRows(table: Element, context: DocxContext): Generator<void, string[][], undefined> {
  const { w } = context;
  const rows: string[][] = [];
  for (const row of childElements(table, w, "tr")) {
    if (rows.length === MAX_ROWS) throw new Error(TABLE_TOO_LARGE);
    const properties = firstChild(row, w, "trPr");
    const cells: string[] = [];
    const pad = (count: number) => {
      if (cells.length + count > MAX_COLUMNS) throw new Error(TABLE_TOO_LARGE);
      for (let k = 0; k < count; k++) cells.push("");
    };
    pad(span(childPath(properties, w, "gridBefore"), w, 0, 0));
    for (const cell of childElements(row, w, "tc")) {
      const extra = span(childPath(cell, w, "tcPr", "gridSpan"), w, 1, 1) - 1;
      pad(1);
      cells[cells.length - 1] = yield* cellText(cell, context);
      pad(extra);
    }
    pad(span(childPath(properties, w, "gridAfter"), w, 0, 0));
    rows.push(cells);
    yield;
  }
  return rows;
}

function* tableBlock(table: Element, context: DocxContext): Generator<void, string, undefined> {
  const rows = yield* tableRows(table, context);
  // A pipe table cannot hold another: inside a cell the inner table is flattened to its text.
  if (context.inCell) return rows.flat().filter((cell) => cell !== "").join(" ");
  return pipeTable(rows);
}

/** The non-empty blocks of a container, in order. */
export function* bodyBlocks(container: Element, context: DocxContext): Generator<void, string[], undefined> {
  const { w } = context;
  const blocks: string[] = [];
  let code: string[] = [];
  const writeCode = () => {
    if (code.length > 0) {
      blocks.push(codeBlock(code));
      context.textColumns.clear();
    }
    code = [];
  };
  for (let child = container.firstElementChild; child; child = child.nextElementSibling) {
    yield;
    if (isElement(child, w, "p")) {
      const line = codeLine(child, w);
      if (line !== null) {
        code.push(line);
        continue;
      }
      writeCode();
      blocks.push(paragraphBlock(child, context));
    } else if (isElement(child, w, "tbl")) {
      writeCode();
      blocks.push(yield* tableBlock(child, context));
      context.textColumns.clear();
    } else if (isElement(child, w, "sdt")) {
      writeCode();
      const content = firstChild(child, w, "sdtContent");
      if (content) blocks.push(...(yield* bodyBlocks(content, context)));
    } else if (isElement(child, w, "ins") || isElement(child, w, "moveTo")) {
      writeCode();
      blocks.push(...(yield* bodyBlocks(child, context)));
    }
  }
  writeCode();
  return blocks.filter((block) => block !== "");
}
