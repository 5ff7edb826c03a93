// Worksheets as an XLSX package: inline-string cells only, no shared strings, styles or
// document properties, zipped with every entry deflated.
import { zipSync } from "fflate";
import { escapeXml } from "../xml-escape";
import { workbookSheets, type Sheet } from "./workbook-sheets";

const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const PACKAGE_RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships";
const CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
const WORKSHEET_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

/** A, B, …, Z, then AA to AF: a row has at most 32 cells. */
function columnLetters(column: number): string {
  const letter = (n: number) => String.fromCharCode(65 + n);
  return column < 26 ? letter(column) : letter(Math.floor(column / 26) - 1) + letter(column % 26);
}

function worksheet(sheet: Sheet): string {
  const rows = sheet.rows.map((cells, r) => {
    const row = r + 1;
    const xml = cells.map(
      (cell, c) => `<c r="${columnLetters(c)}${row}" t="inlineStr"><is><t xml:space="preserve">${escapeXml(cell)}</t></is></c>`,
    );
    return `<row r="${row}">${xml.join("")}</row>`;
  });
  return `<worksheet xmlns="${MAIN}"><sheetData>${rows.join("")}</sheetData></worksheet>`;
}

function parts(sheets: readonly Sheet[]): Record<string, string> {
  const numbers = sheets.map((_, i) => i + 1);
  const files: Record<string, string> = {};
  sheets.forEach((sheet, i) => {
    files[`xl/worksheets/sheet${i + 1}.xml`] = worksheet(sheet);
  });
  const entries = sheets.map((sheet, i) => `<sheet name="${escapeXml(sheet.name)}" sheetId="${i + 1}" r:id="r${i + 1}"/>`);
  files["xl/workbook.xml"] = `<workbook xmlns="${MAIN}" xmlns:r="${RELATIONSHIPS}"><sheets>${entries.join("")}</sheets></workbook>`;
  const sheetRelationships = numbers.map(
    (n) => `<Relationship Id="r${n}" Type="${RELATIONSHIPS}/worksheet" Target="worksheets/sheet${n}.xml"/>`,
  );
  files["xl/_rels/workbook.xml.rels"] = `<Relationships xmlns="${PACKAGE_RELATIONSHIPS}">${sheetRelationships.join("")}</Relationships>`;
  files["_rels/.rels"] =
    `<Relationships xmlns="${PACKAGE_RELATIONSHIPS}"><Relationship Id="r1" Type="${RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/></Relationships>`;
  const overrides = numbers.map((n) => `<Override PartName="/xl/worksheets/sheet${n}.xml" ContentType="${WORKSHEET_TYPE}"/>`);
  files["[Content_Types].xml"] =
    `<Types xmlns="${CONTENT_TYPES}">` +
    `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
    `<Default Extension="xml" ContentType="application/xml"/>` +
    `<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>` +
    `${overrides.join("")}</Types>`;
  return files;
}

export function workbookBytes(text: string): Uint8Array {
  const encoder = new TextEncoder();
  const files = Object.entries(parts(workbookSheets(text)));
  return zipSync(Object.fromEntries(files.map(([name, xml]) => [name, encoder.encode(xml)])));
}
