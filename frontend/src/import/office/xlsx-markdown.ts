// A workbook's sheets as Markdown: one heading and one table per sheet, cells as the
// spreadsheet shows them (shared and inline strings, booleans, cached formula results,
// dates, times and percentages).
import { pipeTable } from "../office-text";
import type { OutputBudget } from "../output-budget";
import { attribute, childElements, descendants, firstChild } from "../xml/xml-lookups";
import { formatNumber, numberFormat, type NumberFormat } from "./number-format";
import { damaged, officeText, parsePart, readRelationships, relatedPart, relationshipOf } from "./office-xml";

const MAX_SHEETS = 20;
const MAX_ROWS = 1_000;
const MAX_COLUMNS = 32;
const NO_CACHED_VALUE = "[Formula without cached value]";
const NOT_WORKSHEET = /\/(?:chartsheet|dialogsheet|macrosheet|xlIntlMacrosheet)$/;

interface Workbook {
  date1904: boolean;
  /** numFmtId to format code. */
  codes: Map<number, string>;
  /** Cell style index to its numFmtId. */
  styleFormats: number[];
  /** Formats by numFmtId, each read once however many cells use it. */
  formats: Map<number, NumberFormat>;
  strings: string[];
}

/** The text of a string item, its phonetic guide runs left out. */
function stringText(item: Element): string {
  return descendants(item, null, "t")
    .filter((t) => !isInsidePhonetic(t, item))
    .map((t) => t.textContent ?? "")
    .join("");
}

function isInsidePhonetic(node: Element, stop: Element): boolean {
  for (let at = node.parentElement; at && at !== stop; at = at.parentElement) if (at.localName === "rPh") return true;
  return false;
}

function* readWorkbook(parts: Record<string, string>, workbook: Document): Generator<void, Workbook, undefined> {
  const flag = attribute(descendants(workbook, null, "workbookPr")[0], null, "date1904");
  const book: Workbook = { date1904: flag === "1" || flag === "true", codes: new Map(), styleFormats: [], formats: new Map(), strings: [] };
  if (parts["xl/styles.xml"] !== undefined) {
    const styles = yield* parsePart(parts["xl/styles.xml"]);
    for (const format of descendants(styles, null, "numFmt")) {
      book.codes.set(Number(format.getAttribute("numFmtId")), format.getAttribute("formatCode") ?? "");
    }
    const cellStyles = descendants(styles, null, "cellXfs")[0] ?? styles.documentElement;
    book.styleFormats = childElements(cellStyles, null, "xf").map((xf) => Number(xf.getAttribute("numFmtId") ?? 0));
  }
  if (parts["xl/sharedStrings.xml"] !== undefined) {
    for (const item of descendants(yield* parsePart(parts["xl/sharedStrings.xml"]), null, "si")) {
      book.strings.push(stringText(item));
      yield;
    }
  }
  return book;
}

function columnOf(reference: string | null): number | null {
  const letters = /^([A-Z]+)\d+$/.exec(reference ?? "")?.[1];
  if (letters === undefined) return null;
  let column = 0;
  for (const letter of letters) column = column * 26 + (letter.charCodeAt(0) - 64);
  return column;
}

function cellFormat(cell: Element, book: Workbook): NumberFormat {
  const index = Number(cell.getAttribute("s") ?? 0);
  const styleId = Number.isInteger(index) ? (book.styleFormats[index] ?? 0) : 0;
  const id = Number.isFinite(styleId) ? styleId : 0;
  let format = book.formats.get(id);
  if (!format) book.formats.set(id, (format = numberFormat({ id, code: book.codes.get(id) ?? "" })));
  return format;
}

function cellValue(cell: Element, book: Workbook): string {
  const type = cell.getAttribute("t");
  if (type === "inlineStr") return childElements(cell, null, "is").map(stringText).join("");
  const valueElement = firstChild(cell, null, "v");
  if (!valueElement && firstChild(cell, null, "f")) return NO_CACHED_VALUE;
  const value = valueElement?.textContent ?? "";
  switch (type) {
    case "s": {
      const index = /^\d+$/.test(value) ? Number(value) : -1;
      if (index < 0 || index >= book.strings.length) damaged();
      return book.strings[index]!;
    }
    case "b":
      return value === "1" ? "TRUE" : "FALSE";
    case null:
    case "n":
      return valueElement ? formatNumber(value, cellFormat(cell, book), book.date1904) : value;
    default:
      return value;
  }
}

function holdsValue(cell: Element): boolean {
  return descendants(cell, null, "v").length + descendants(cell, null, "t").length + descendants(cell, null, "f").length > 0;
}

/** How many cells of a row are looked at between two yields: a row may run on over tens of thousands of formatted empty cells. */
const CELLS_PER_STEP = 256;

/** The row of `rows` that a sheet row with values fills, its number checked. */
function rowFor(row: Element, rows: string[][]): string[] {
  const numberText = row.getAttribute("r");
  const number = numberText === null ? rows.length + 1 : /^\d+$/.test(numberText) ? Number(numberText) : 0;
  if (number < 1 || number > MAX_ROWS) throw new Error("Worksheets support up to 1,000 rows.");
  while (rows.length < number) rows.push([]);
  return rows[number - 1]!;
}

/** The sheet's rows of escaped cells, each counted as it is made. */
function* sheetRows(sheet: Document, book: Workbook, budget: OutputBudget): Generator<void, string[][], undefined> {
  const rows: string[][] = [];
  for (const row of descendants(sheet, null, "row")) {
    yield;
    let target: string[] | undefined;
    let next = 1;
    let seen = 0;
    for (const cell of childElements(row, null, "c")) {
      if (++seen % CELLS_PER_STEP === 0) yield;
      if (!holdsValue(cell)) continue;
      target ??= rowFor(row, rows);
      const column = columnOf(cell.getAttribute("r")) ?? next;
      if (column > MAX_COLUMNS) throw new Error("Worksheets support up to 32 columns.");
      while (target.length < column) target.push("");
      target[column - 1] = budget.add(officeText(cellValue(cell, book)));
      next = column + 1;
    }
  }
  return rows;
}

export function* xlsxSections(parts: Record<string, string>, budget: OutputBudget): Generator<void, string[], undefined> {
  const workbook = yield* parsePart(parts["xl/workbook.xml"]);
  const relationships = yield* readRelationships(parts["xl/_rels/workbook.xml.rels"], "xl");
  const book = yield* readWorkbook(parts, workbook);
  const sheets = descendants(workbook, null, "sheet");
  if (sheets.length > MAX_SHEETS) throw new Error("Workbooks support up to 20 worksheets.");
  const sections: string[] = [];
  for (const sheet of sheets) {
    // Chart, dialog and macro sheets hold no cells to read.
    if (NOT_WORKSHEET.test(relationshipOf(sheet, relationships)?.type ?? "")) continue;
    const rows = yield* sheetRows(yield* parsePart(relatedPart(sheet, relationships, parts)), book, budget);
    const heading = budget.add(`## ${officeText(sheet.getAttribute("name") || "Sheet")}`);
    // The sheet's own limits keep its table within the table limits.
    const table = pipeTable(rows);
    sections.push(table === "" ? heading : `${heading}\n\n${table}`);
  }
  return sections;
}
