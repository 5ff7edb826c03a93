// The block structure of a DOCX body, a cell or a content control: paragraphs, runs of
// code lines gathered into one fenced block, and tables, which end as pipe tables.
import { pipeTable } from "../office-text";
import { attribute, childPath, firstChild, isElement } from "../xml/xml-lookups";
import type { DocxContext } from "./docx-context";
import { codeSpan } from "./docx-inline";
import { codeBlock, codeLine, paragraphBlock } from "./docx-paragraph";
import { anchoredBoxes, chosenBranch, isAlternateContent, wrappedChildren } from "./docx-shapes";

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
  for (const row of wrappedChildren(table, w, "tr")) {
    if (rows.length === MAX_ROWS) throw new Error(TABLE_TOO_LARGE);
    const properties = firstChild(row, w, "trPr");
    const cells: string[] = [];
    const pad = (count: number) => {
      if (cells.length + count > MAX_COLUMNS) throw new Error(TABLE_TOO_LARGE);
      for (let k = 0; k < count; k++) cells.push("");
    };
    pad(span(childPath(properties, w, "gridBefore"), w, 0, 0));
    for (const cell of wrappedChildren(row, w, "tc")) {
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

const BLOCKS = new Set(["tbl", "sdt", "ins", "moveTo", "customXml"]);

/** A paragraph that is a drop cap: a first letter in a frame of its own, which starts the next paragraph. */
function isDropCap(paragraph: Element, w: string): boolean {
  const kind = attribute(childPath(paragraph, w, "pPr", "framePr"), w, "dropCap");
  return kind === "drop" || kind === "margin";
}

/** The non-empty blocks of a container, in order. */
export function* bodyBlocks(container: Element, context: DocxContext): Generator<void, string[], undefined> {
  const { w } = context;
  const blocks: string[] = [];
  let code: string[] = [];
  // A drop cap waiting for the paragraph it starts.
  let dropCap: Element | undefined;
  const writeCode = () => {
    if (code.length > 0) {
      // A cell is one line: its code goes inline there, where a fence would end up as text.
      blocks.push(context.inCell ? codeSpan(code.join(" "), context) : codeBlock(code));
      context.textColumns.clear();
    }
    code = [];
  };
  // A drop cap with no paragraph after it (a table or the end comes first) stands alone.
  const writeDropCap = function* () {
    if (dropCap) blocks.push(yield* paragraphBlock(dropCap, context));
    dropCap = undefined;
  };
  for (let child = container.firstElementChild; child; child = child.nextElementSibling) {
    yield;
    const { namespaceURI, localName } = child;
    if (isElement(child, w, "p")) {
      const lead = dropCap;
      dropCap = undefined;
      if (!lead && isDropCap(child, w)) {
        writeCode();
        dropCap = child;
        continue;
      }
      const boxes = lead ? [...anchoredBoxes(lead, w), ...anchoredBoxes(child, w)] : anchoredBoxes(child, w);
      const line = lead ? null : codeLine(child, context);
      if (line !== null) code.push(line);
      if (line === null || boxes.length > 0) writeCode();
      if (line === null) blocks.push(yield* paragraphBlock(child, context, lead));
      // A text box's blocks follow the paragraph that anchors it.
      for (const box of boxes) blocks.push(...(yield* bodyBlocks(box, context)));
      continue;
    }
    // Bookmarks and other marks between a drop cap and its paragraph leave them together.
    if (namespaceURI !== w || BLOCKS.has(localName)) yield* writeDropCap();
    if (isElement(child, w, "tbl")) {
      writeCode();
      blocks.push(yield* tableBlock(child, context));
      context.textColumns.clear();
    } else if (isElement(child, w, "sdt")) {
      writeCode();
      const content = firstChild(child, w, "sdtContent");
      if (content) blocks.push(...(yield* bodyBlocks(content, context)));
    } else if (isElement(child, w, "ins") || isElement(child, w, "moveTo") || isElement(child, w, "customXml")) {
      writeCode();
      blocks.push(...(yield* bodyBlocks(child, context)));
    } else if (isAlternateContent(child)) {
      writeCode();
      const branch = chosenBranch(child);
      if (branch) blocks.push(...(yield* bodyBlocks(branch, context)));
    }
  }
  yield* writeDropCap();
  writeCode();
  return blocks.filter((block) => block !== "");
}
