// Word's containers around text, made in the test: text boxes (a DrawingML shape with its VML
// fallback), content controls around runs, blocks, rows and cells, a drop cap, and a package
// whose main part is not where most are. Judged by the preview's parser, and by LibreOffice
// opening the same file.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { docxPackage, textBoxRun } from "../../tools/docx-package";
import { convertWithOffice } from "../../tools/office-suite";
import { literalMarkers, previewMarks, previewTables, previewText } from "../../tools/preview-text";
import { pageForFile } from "../file-page";
import { importBytes } from "./import-in-page";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-docx-parts-" });

const run = (text: string, properties = "") => `<w:r><w:rPr>${properties}</w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (content: string, properties = "") => `<w:p><w:pPr>${properties}</w:pPr>${content}</w:p>`;
const control = (content: string) => `<w:sdt><w:sdtPr><w:alias w:val="Field"/><w:tag w:val="field"/></w:sdtPr><w:sdtEndPr/><w:sdtContent>${content}</w:sdtContent></w:sdt>`;
const cell = (text: string) => `<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>${para(run(text))}</w:tc>`;
const row = (cells: string) => `<w:tr>${cells}</w:tr>`;
const B = "<w:b/>";
const I = "<w:i/>";
const DROP_CAP = `<w:framePr w:dropCap="drop" w:lines="3" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>`;

export const PARTS_BODY = [
  para(run("Before the box ") + textBoxRun(para(run("Boxed words")) + para(run("Second box line"))) + run("and after it.")),
  para(run("Next paragraph.")),
  `<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>`,
  row(cell("col1 head") + cell("Body head") + cell("col3 head")),
  row(cell("col1 content") + control(cell("Body copy")) + cell("col3 content")),
  control(row(cell("row a") + cell("row b") + cell("row c"))),
  `</w:tbl>`,
  para(run("D"), DROP_CAP),
  para(run("rop cap joins its word.")),
  para(run("A ") + control(run("controlled")) + run(" word.")),
  control(para(run("Block control."))),
  para(run("in", I) + run("ter", B + I) + run("nal", B) + run(" and ") + run("Bo", B) + run("ld", B) + run(" text.")),
].join("");

const PARAGRAPHS = [
  "Before the box and after it.",
  "Boxed words",
  "Second box line",
  "Next paragraph.",
  "Drop cap joins its word.",
  "A controlled word.",
  "Block control.",
  "internal and Bold text.",
];
const TABLE = [
  ["col1 head", "Body head", "col3 head"],
  ["col1 content", "Body copy", "col3 content"],
  ["row a", "row b", "row c"],
];

const lines = (text: string) => text.split("\n").map((line) => line.trim()).filter((line) => line !== "");

test("text boxes once after their paragraph, controls around cells, rows, runs and blocks, a drop cap and a moved main part", async () => {
  const path = join(dir, "parts.docx");
  writeFileSync(path, docxPackage(PARTS_BODY, { mainPart: "content/main-text.xml" }));
  const result = await importBytes(page, [...readFileSync(path)], "docx");
  const markdown = result.markdown!;
  expect(result.error).toBeUndefined();
  const shown = previewText(markdown);
  const tableCells = TABLE.flat();
  expect(lines(shown.text).filter((line) => !tableCells.includes(line)), markdown).toEqual(PARAGRAPHS);
  expect(previewTables(markdown)).toEqual([TABLE]);
  expect(literalMarkers(markdown, ""), markdown).toEqual([]);
  // Marks come back on the characters that had them, or are left out: never on others.
  const marks = previewMarks(markdown.split("\n\n").find((block) => block.includes("nal"))!);
  expect(marks.text).toBe("internal and Bold text.");
  const [bold, italic] = ["  bbbbbb     bbbb      ", "iiiii                  "];
  for (let k = 0; k < marks.text.length; k++) {
    expect({ k, bold: marks.bold[k] && bold[k] !== "b", italic: marks.italic[k] && italic[k] !== "i" }).toEqual({ k, bold: false, italic: false });
  }
  expect(shown.strong).toContain("Bold");

  // LibreOffice opens the same package by its relationships and reads the same words outside the box.
  const [textPath] = await convertWithOffice([path], "txt:Text (encoded):UTF8", dir);
  const office = readFileSync(textPath!, "utf8").replace(/^\uFEFF/, "");
  for (const words of ["Before the box", "Next paragraph.", "Body copy", "col3 content", "row c", "A controlled word.", "Block control."]) {
    expect(office).toContain(words);
  }
}, 300_000);
