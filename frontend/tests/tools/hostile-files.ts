// Small files built to make an importer do work out of all proportion to their size: long
// blank runs, repeated strings, unclosed brackets, long dot leaders, huge declared pictures,
// pages of tiny drawings and shapes nested in shapes. Each is a few KB on disk and says what
// a sound import answers: its sentence, or the Markdown (whole, or the parts it must hold).
import { flateStream, onePagePdf, pdfString } from "./pdf-bytes";
import { zipBytes } from "./zip-bytes";

export interface HostileFile {
  /** The file's name, its extension naming its kind. */
  name: string;
  kind: "docx" | "xlsx" | "pptx" | "pdf";
  /** What it is, for a report. */
  shape: string;
  bytes: Uint8Array;
  /** The failure's sentence, or the Markdown in full. */
  expected: { error: string } | { markdown: string };
  /** Its Markdown takes the page a long run of slices (a sheet of 32,000 cells), long enough to time them against. */
  longOnThePage?: true;
}

const CONVERTED_TOO_LARGE = "Converted text exceeds 1 MiB.";
const TOO_MANY_OPERATIONS = "This PDF page contains too many drawing operations.";

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const SHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const DRAWING = "http://schemas.openxmlformats.org/drawingml/2006/main";
const PRESENTATION = "http://schemas.openxmlformats.org/presentationml/2006/main";

const relationships = (target: string) =>
  `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="${target}"/></Relationships>`;

/** A heading of two words `spaces` blanks apart, after one whose blanks hold a line break. */
export function docxHeadingBlanks(spaces = 1_000_000): HostileFile {
  const blank = " ".repeat(spaces);
  const run = (text: string) => `<w:r><w:t xml:space="preserve">${text}</w:t></w:r>`;
  const heading = (content: string) => `<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>${content}</w:p>`;
  const broken = heading(run(`Alpha${" ".repeat(500)}`) + "<w:r><w:br/></w:r>" + run(`${" ".repeat(500)}Omega`));
  const document = `<w:document xmlns:w="${W}"><w:body>${broken}${heading(run(`Beta${blank}Gamma`))}</w:body></w:document>`;
  const types = `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`;
  return {
    name: "heading-blanks.docx",
    kind: "docx",
    shape: `a DOCX heading paragraph of ${spaces.toLocaleString("en")} spaces between two words`,
    bytes: zipBytes([{ name: "[Content_Types].xml", data: types }, { name: "word/document.xml", data: document }]),
    expected: { markdown: `# Alpha Omega

# Beta${blank}Gamma` },
  };
}

/** A paragraph of `terms` terms, alternately italic and bold, each followed by `words` plain words, as a glossary or a contract marks its terms. */
export function docxMarkedTerms(terms = 2_400, words = 20): HostileFile {
  const plain = ` ${Array(words).fill("word").join(" ")} `;
  const run = (text: string, marks = "") => `<w:r>${marks === "" ? "" : `<w:rPr>${marks}</w:rPr>`}<w:t xml:space="preserve">${text}</w:t></w:r>`;
  const runs = Array.from({ length: terms }, (_, k) => run("term", k % 2 ? "<w:b/>" : "<w:i/>")).join(run(plain));
  const document = `<w:document xmlns:w="${W}"><w:body><w:p>${runs}</w:p></w:body></w:document>`;
  const types = `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`;
  return {
    name: "marked-terms.docx",
    kind: "docx",
    shape: `a DOCX paragraph of ${terms.toLocaleString("en")} terms, alternately italic and bold, among plain words`,
    bytes: zipBytes([{ name: "[Content_Types].xml", data: types }, { name: "word/document.xml", data: document }]),
    expected: { markdown: Array.from({ length: terms }, (_, k) => (k % 2 ? "**term**" : "*term*")).join(plain) },
    longOnThePage: true,
  };
}

function workbook(rows: string, extra: { strings?: string; styles?: string } = {}): Uint8Array {
  const parts = [
    { name: "xl/workbook.xml", data: `<workbook xmlns="${SHEET_NS}" xmlns:r="${R}"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>` },
    { name: "xl/_rels/workbook.xml.rels", data: relationships("worksheets/sheet1.xml") },
    { name: "xl/worksheets/sheet1.xml", data: `<worksheet xmlns="${SHEET_NS}"><sheetData>${rows}</sheetData></worksheet>` },
  ];
  if (extra.strings !== undefined) parts.push({ name: "xl/sharedStrings.xml", data: `<sst xmlns="${SHEET_NS}">${extra.strings}</sst>` });
  if (extra.styles !== undefined) parts.push({ name: "xl/styles.xml", data: `<styleSheet xmlns="${SHEET_NS}">${extra.styles}</styleSheet>` });
  return zipBytes(parts);
}

/** `rows` rows of 32 cells, each `cell`; rows and cells without references, as writers may. */
const fullSheet = (cell: string, rows = 1_000) => `<row>${cell.repeat(32)}</row>`.repeat(rows);

/** One shared string of `length` characters in every cell of a full sheet. */
export function xlsxRepeatedString(length = 32_768): HostileFile {
  return {
    name: "repeated-string.xlsx",
    kind: "xlsx",
    shape: `an XLSX whose ${length.toLocaleString("en")}-character shared string fills all 32,000 cells`,
    bytes: workbook(fullSheet(`<c t="s"><v>0</v></c>`), { strings: `<si><t>${"x".repeat(length)}</t></si>` }),
    expected: { error: CONVERTED_TOO_LARGE },
    longOnThePage: true,
  };
}

/** A row of a few values whose formatting runs on across `cells` empty cells, as a sheet formatted by whole rows is saved. */
export function xlsxWideRow(cells = 90_000): HostileFile {
  const values = ["Name", "Count", "Note"];
  const row = `<row r="1">${values.map((value) => `<c t="inlineStr"><is><t>${value}</t></is></c>`).join("")}${`<c s="1"/>`.repeat(cells)}</row>`;
  return {
    name: "wide-row.xlsx",
    kind: "xlsx",
    shape: `an XLSX row of 3 values and ${cells.toLocaleString("en")} empty formatted cells`,
    bytes: workbook(row, { styles: `<cellXfs><xf numFmtId="0"/><xf numFmtId="0"/></cellXfs>` }),
    expected: { markdown: "## Data\n\n| Name | Count | Note |\n| --- | --- | --- |" },
    longOnThePage: true,
  };
}

/** A format code of `brackets` unclosed "[" on every numeric cell of a full sheet. */
export function xlsxBracketFormat(brackets = 1_000_000): HostileFile {
  const styles = `<numFmts><numFmt numFmtId="164" formatCode="${"[".repeat(brackets)}0%"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>`;
  const row = `| ${Array(32).fill("0.5").join(" | ")} |`;
  return {
    name: "bracket-format.xlsx",
    kind: "xlsx",
    shape: `an XLSX format code of ${brackets.toLocaleString("en")} "[" on all 32,000 numeric cells`,
    bytes: workbook(fullSheet(`<c s="1"><v>0.5</v></c>`), { styles }),
    // A code longer than any the office suite writes reads as General.
    expected: { markdown: ["## Data", "", row, `|${" --- |".repeat(32)}`, ...Array(999).fill(row)].join("\n") },
    longOnThePage: true,
  };
}

/** A slide of `depth` shapes each nested in the one before, each with its own paragraph. */
export function pptxNestedShapes(depth = 60, length = 2_000): HostileFile {
  const text = (level: number) => `Level ${level} ${"w".repeat(length)}`;
  let shapes = "";
  for (let level = depth - 1; level >= 0; level--) {
    shapes = `<p:sp><p:txBody><a:p><a:r><a:t>${text(level)}</a:t></a:r></a:p></p:txBody>${shapes}</p:sp>`;
  }
  const slide = `<p:sld xmlns:p="${PRESENTATION}" xmlns:a="${DRAWING}"><p:cSld><p:spTree>${shapes}</p:spTree></p:cSld></p:sld>`;
  const presentation = `<p:presentation xmlns:p="${PRESENTATION}" xmlns:r="${R}"><p:sldIdLst><p:sldId id="256" r:id="rId1"/></p:sldIdLst></p:presentation>`;
  const blocks = Array.from({ length: depth }, (_, level) => text(level));
  return {
    name: "nested-shapes.pptx",
    kind: "pptx",
    shape: `a PPTX slide of ${depth} shapes nested in each other`,
    bytes: zipBytes([
      { name: "ppt/presentation.xml", data: presentation },
      { name: "ppt/_rels/presentation.xml.rels", data: relationships("slides/slide1.xml") },
      { name: "ppt/slides/slide1.xml", data: slide },
    ]),
    expected: { markdown: `## ${blocks[0]}\n\n${blocks.slice(1).join("\n\n")}` },
  };
}

/** Three contents lines, then a line of `dots` leader dots whose number a word follows. */
export function pdfContentsDots(dots = 1_000_000): HostileFile {
  const lines = ["Introduction ..... 1", "Methods ..... 2", "Index ..... 99", `Note${".".repeat(dots)} 5 word`];
  // The last line is squeezed across, so that all of its dots stand on the page.
  const squeeze = (line: string) => Math.min(1, 400 / (line.length * 2.78));
  const content = `BT /F1 10 Tf ${lines.map((line, k) => `${squeeze(line)} 0 0 1 72 ${780 - 20 * k} Tm ${pdfString(line)} Tj`).join(" ")} ET`;
  return {
    name: "contents-dots.pdf",
    kind: "pdf",
    shape: `a PDF contents line of ${dots.toLocaleString("en")} dots, a page number and a word after it`,
    bytes: onePagePdf(content),
    expected: {
      markdown: [
        "### Source page 1",
        "",
        "| Original contents | Source page |\n| --- | --- |\n| Introduction | [1](#source-page-1) |\n| Methods | 2 |\n| Index | 99 |",
        "",
        lines[3],
      ].join("\n"),
    },
  };
}

/** A page of text beside a picture that declares `side` × `side` pixels. */
export function pdfHugePicture(side = 40_000): HostileFile {
  const picture = flateStream(Buffer.alloc(1_048_576), `/Type /XObject /Subtype /Image /Width ${side} /Height ${side} /ColorSpace /DeviceGray /BitsPerComponent 8`);
  const text = "A page beside a picture too large to decode.";
  return {
    name: "huge-picture.pdf",
    kind: "pdf",
    shape: `a PDF whose Flate image declares ${side.toLocaleString("en")} × ${side.toLocaleString("en")} pixels`,
    bytes: onePagePdf(`q 300 0 0 300 100 300 cm /Im1 Do Q BT /F1 12 Tf 72 780 Td ${pdfString(text)} Tj ET`, [picture]),
    expected: { markdown: `### Source page 1\n\n${text}` },
  };
}

/** A page without text of `count` tiny filled rectangles. */
export function pdfTinyRectangles(count = 2_000_000): HostileFile {
  return {
    name: "tiny-rectangles.pdf",
    kind: "pdf",
    shape: `a PDF page of ${count.toLocaleString("en")} tiny rectangles and no text`,
    bytes: onePagePdf("1 1 1 1 re f\n".repeat(count)),
    expected: { error: TOO_MANY_OPERATIONS },
  };
}

/** One file of each shape, at the sizes that froze the import (`rectangles` may be made fewer). */
export function hostileFiles(sizes: { rectangles?: number } = {}): HostileFile[] {
  return [
    docxHeadingBlanks(),
    docxMarkedTerms(),
    xlsxRepeatedString(),
    xlsxRepeatedString(3_400_000),
    xlsxBracketFormat(),
    xlsxWideRow(),
    pptxNestedShapes(),
    pdfContentsDots(),
    pdfHugePicture(),
    pdfTinyRectangles(sizes.rectangles),
  ];
}
