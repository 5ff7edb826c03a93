// A Word body of the containers Word puts around text (a text box with its VML fallback,
// content controls around runs, blocks, rows and cells, a drop cap, marks that change inside a
// word), with the paragraphs and the table the preview must show of it.
import { textBoxRun } from "./docx-package";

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
  `<w:bookmarkStart w:id="0" w:name="opening"/>`,
  para(run("rop cap joins its word.")),
  para(run("A ") + control(run("controlled")) + run(" word.")),
  control(para(run("Block control."))),
  para(run("in", I) + run("ter", B + I) + run("nal", B) + run(" and ") + run("Bo", B) + run("ld", B) + run(" text.")),
].join("");

export const PARTS_PARAGRAPHS = [
  "Before the box and after it.",
  "Boxed words",
  "Second box line",
  "Next paragraph.",
  "Drop cap joins its word.",
  "A controlled word.",
  "Block control.",
  "internal and Bold text.",
];
export const PARTS_TABLE = [
  ["col1 head", "Body head", "col3 head"],
  ["col1 content", "Body copy", "col3 content"],
  ["row a", "row b", "row c"],
];

