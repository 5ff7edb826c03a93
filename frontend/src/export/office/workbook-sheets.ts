// A Markdown text as worksheets: each table a sheet named after the heading above it, every
// other text one cell per row of a last sheet.
import { createMarkdown } from "../../shared/markdown-factory";
import { codePointCount } from "../../shared/code-points";
import { withoutControlCharacters } from "../../shared/control-characters";
import { inlineText, type InlineTextRules } from "./inline-text";

export interface Sheet {
  name: string;
  rows: string[][];
}

const MAX_SHEETS = 20;
const MAX_ROWS = 1000;
const MAX_COLUMNS = 32;
const MAX_CELL_CODE_POINTS = 32_767;
const NAME_UNITS = 24;
const DEFAULT_NAME = "Sheet";

export const TOO_MANY_TABLES = "Workbook export supports up to 20 tables.";
export const TABLE_TOO_LARGE = "Tables support up to 1,000 rows and 32 columns.";
export const CELL_TOO_LONG = "An Excel cell exceeds 32,767 characters. Split long paragraphs before exporting.";

const CELL_RULES: InlineTextRules = { images: false, hardBreaks: false };
const NOTE_RULES: InlineTextRules = { images: true, hardBreaks: true, linkOpen: (href) => ` (${href}) ` };

interface Collected {
  tables: Sheet[];
  notes: string[][];
  lastName: string;
}

function collect(text: string): Collected {
  const tables: Sheet[] = [];
  const notes: string[][] = [];
  let name = DEFAULT_NAME;
  let table: string[][] | null = null;
  let row: string[] = [];
  const tokens = createMarkdown().parse(text, {});
  tokens.forEach((token, index) => {
    switch (token.type) {
      case "heading_open":
        name = tokens[index + 1]?.content || DEFAULT_NAME;
        break;
      case "table_open":
        table = [];
        break;
      case "tr_open":
        row = [];
        break;
      case "tr_close":
        table?.push(row);
        break;
      case "table_close":
        if (table) tables.push({ name, rows: table });
        table = null;
        break;
      case "inline":
        if (table) row.push(inlineText(token.children ?? [], CELL_RULES));
        else notes.push([inlineText(token.children ?? [], NOTE_RULES)]);
        break;
      case "fence":
      case "code_block":
        notes.push([withoutControlCharacters(token.content)]);
        break;
    }
  });
  return { tables, notes, lastName: name };
}

function checkSheet(sheet: Sheet): void {
  if (sheet.rows.length > MAX_ROWS || sheet.rows.some((row) => row.length > MAX_COLUMNS)) throw new Error(TABLE_TOO_LARGE);
  // Only a cell longer in UTF-16 units can be longer in code points.
  if (sheet.rows.some((row) => row.some((cell) => cell.length > MAX_CELL_CODE_POINTS && codePointCount(cell) > MAX_CELL_CODE_POINTS))) {
    throw new Error(CELL_TOO_LONG);
  }
}

/** The first `units` UTF-16 units of `text`, one fewer where the cut would split a surrogate pair. */
function cutUnits(text: string, units: number): string {
  if (text.length <= units) return text;
  const last = text.charCodeAt(units - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? units - 1 : units);
}

/** A name Excel accepts: no [ ] : * ? / \, no apostrophe or space at either end. */
export function sheetName(heading: string): string {
  const cleaned = withoutControlCharacters(heading).replace(/[[\]:*?/\\]/g, " ").trim().replace(/^'+|'+$/g, "");
  return cutUnits(cleaned, NAME_UNITS).replace(/'+$/, "") || DEFAULT_NAME;
}

function uniqueName(base: string, taken: Set<string>): string {
  let name = base;
  for (let suffix = 2; taken.has(name.toLowerCase()); suffix++) name = `${base} ${suffix}`;
  taken.add(name.toLowerCase());
  return name;
}

/** The sheets of `text` in order, named and within Excel's limits; throws the limit's sentence. */
export function workbookSheets(text: string): Sheet[] {
  const { tables, notes, lastName } = collect(text);
  const sheets = [...tables];
  if (notes.length > 0 || tables.length === 0) {
    sheets.push({ name: tables.length > 0 ? "Document notes" : lastName, rows: [["Text"], ...notes] });
  }
  if (sheets.length > MAX_SHEETS) throw new Error(TOO_MANY_TABLES);
  const taken = new Set<string>();
  return sheets.map((sheet) => {
    checkSheet(sheet);
    return { name: uniqueName(sheetName(sheet.name), taken), rows: sheet.rows };
  });
}
