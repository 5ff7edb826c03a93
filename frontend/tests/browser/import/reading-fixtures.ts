// Documents of the shapes that PDF import must read as a reader would: a spreadsheet with
// cell borders and a shaded header row, hyphenated justified text, a full-width title and
// abstract over two columns, and a page scanned at 150 dpi. Each comes with the text it
// holds, so that our reading and the yardsticks' can be scored against it.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { picturePdf } from "../../tools/pdf-bytes";
import { officePdfs, type OfficePdf } from "./pdf-fixtures";

const NAMESPACES =
  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" ' +
  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" ' +
  'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"';

export interface ReadingFixture {
  /** The file name that LibreOffice prints. */
  name: string;
  source: string;
  /** The words a reader sees, in reading order. */
  text: string;
}

const cellOf = (style: string, value: string) =>
  /^[\d.]+$/.test(value)
    ? `<table:table-cell table:style-name="${style}" office:value-type="float" office:value="${value}"><text:p>${value}</text:p></table:table-cell>`
    : `<table:table-cell table:style-name="${style}" office:value-type="string"><text:p>${value}</text:p></table:table-cell>`;

function sheetOf(name: string, columnWidth: string, rows: readonly (readonly string[])[]): string {
  const body = rows.map((row, index) => `<table:table-row>${row.map((value) => cellOf(index === 0 ? "Head" : "Cell", value)).join("")}</table:table-row>`);
  return `<table:table table:name="${name}"><table:table-column table:style-name="${columnWidth}" table:number-columns-repeated="${rows[0]!.length}"/>${body.join("")}</table:table>`;
}

export const ORDERS: readonly (readonly string[])[] = [
  ["Customer", "Product", "Quantity", "Price", "Remarks"],
  ["Harbor Supplies", "Copper wire", "12", "4.5", "Deliver before the end of the month to the northern gate"],
  ["Valley Farms", "Garden hose", "3", "18.25", "Paid"],
  ["Castle Books", "Paper reams", "40", "3.1", "Second order this year, same address as the first one"],
  ["Tower Cafe", "Coffee cups", "250", "0.8", "Call first"],
  ["Island Ferries", "Rope", "8", "22", "Open"],
];

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
export const MONTHLY: readonly (readonly string[])[] = [
  ["Region", ...MONTHS],
  ...["North", "South", "East", "West"].map((region, r) => [region, ...MONTHS.map((_, m) => String(100 + r * 37 + m * 11))]),
];

/** Two sheets: orders with wrapped remarks in 5 columns, and a year by month in 13. */
const sheet: ReadingFixture = {
  name: "sheet.fods",
  source: `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<style:style style:name="Wide" style:family="table-column"><style:table-column-properties style:column-width="3.2cm"/></style:style>
<style:style style:name="Narrow" style:family="table-column"><style:table-column-properties style:column-width="1.3cm"/></style:style>
<style:style style:name="Head" style:family="table-cell"><style:table-cell-properties fo:background-color="#c0c0c0" fo:border="0.06pt solid #000000"/><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.06pt solid #000000" fo:wrap-option="wrap"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>${sheetOf("Orders", "Wide", ORDERS)}${sheetOf("Monthly", "Narrow", MONTHLY)}</office:spreadsheet></office:body></office:document>`,
  text: ["Orders", ...ORDERS.flat(), "Monthly", ...MONTHLY.flat()].join(" "),
};

const SOFT_HYPHEN = "\u00ad";
// Soft hyphens let the word processor break these words at line ends, with a hyphen.
const hyphenatedSentence = (n: number) =>
  `Engineers con-firming the unterschied-lichem measure-ments of bridge ${n} found that the calcu-lation of every founda-tion ` +
  "was right, and the docu-mentation of the inter-national commit-tee agreed with the Franco-German survey of the river valley.";
const hyphenatedParagraphs = [1, 2, 3, 4].map((n) => `${hyphenatedSentence(n)} ${hyphenatedSentence(n + 10)}`);

/** Justified paragraphs in a narrow measure, so that many lines end in a hyphen. */
const hyphenated: ReadingFixture = {
  name: "hyphenated.fodt",
  source: `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Justified" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" fo:margin-right="8cm" fo:margin-bottom="8pt"/></style:style>
</office:automatic-styles>
<office:body><office:text>${hyphenatedParagraphs.map((p) => `<text:p text:style-name="Justified">${p.replaceAll(/(\p{Ll})-(\p{Ll})/gu, `$1${SOFT_HYPHEN}$2`)}</text:p>`).join("\n")}</office:text></office:body></office:document>`,
  text: hyphenatedParagraphs.map((p) => p.replaceAll(/(\p{Ll})-(\p{Ll})/gu, "$1$2")).join(" "),
};

const vocabulary = "alpha beta gamma delta river mountain valley ocean forest desert island harbor castle bridge tower garden meadow".split(" ");
/** Prose that cannot be read in the wrong order and still match: a fixed walk through the words. */
export function prose(seed: number, count: number): string {
  const words: string[] = [];
  for (let i = 0, x = seed; i < count; i++, x = (x * 1103515245 + 12345) % 2147483648) words.push(vocabulary[x % vocabulary.length]!);
  return words.join(" ") + ".";
}
const abstract = `Abstract. ${prose(3, 70)}`;
const columnParagraphs = Array.from({ length: 6 }, (_, i) => prose(i + 11, 70));
const sectionTitles = ["1 Section One", "2 Section Two", "3 Section Three"];
const columnBlocks = columnParagraphs.flatMap((paragraph, i) => (i % 2 === 0 ? [sectionTitles[i / 2]!, paragraph] : [paragraph]));

/**
 * A paper's first page: title, authors and abstract across the page, then two columns of
 * 10-point text 0.5 cm apart (as narrow as a journal's), whose section headings push the
 * baselines of one column off the other's.
 */
const paper: ReadingFixture = {
  name: "paper.fodt",
  source: `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Title" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="8pt"/><style:text-properties fo:font-size="20pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Authors" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="12pt"/></style:style>
<style:style style:name="Abstract" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" fo:margin-bottom="12pt"/><style:text-properties fo:font-size="10pt"/></style:style>
<style:style style:name="Section" style:family="paragraph"><style:paragraph-properties fo:margin-top="7pt" fo:margin-bottom="3pt"/><style:text-properties fo:font-size="11pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" fo:margin-bottom="3pt"/><style:text-properties fo:font-size="10pt"/></style:style>
<style:style style:name="Columns" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.5cm"/></style:section-properties></style:style>
</office:automatic-styles>
<office:body><office:text><text:p text:style-name="Title">Reading Order Study</text:p><text:p text:style-name="Authors">Ada Harbor and Ben Castle</text:p>
<text:p text:style-name="Abstract">${abstract}</text:p><text:section text:style-name="Columns" text:name="Body">
${columnBlocks.map((block) => `<text:p text:style-name="${sectionTitles.includes(block) ? "Section" : "Body"}">${block}</text:p>`).join("\n")}
</text:section></office:text></office:body></office:document>`,
  text: ["Reading Order Study", "Ada Harbor and Ben Castle", abstract, ...columnBlocks].join(" "),
};

const formLines = [
  "Date of visit March 15, 1978",
  "Primary physician Dr Elizabeth Warren",
  "Referred by Harbor Street Clinic, Room 204",
  "Insurance number 4471-0932-18",
  "Allergies none known",
];
const formNote =
  "The patient reports a mild cough for two weeks and no fever. Blood pressure and pulse were normal at the visit. " +
  "A follow-up appointment is set for the first Monday of April, and the results of the tests will be sent by post.";

/** A small-print record of the kind that is scanned: labelled lines and a note in 6-point type. */
const form: ReadingFixture = {
  name: "form.fodt",
  source: `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Small" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="3pt"/><style:text-properties fo:font-size="6pt"/></style:style>
<style:style style:name="Head" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="8pt"/><style:text-properties fo:font-size="12pt" fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:text><text:p text:style-name="Head">Patient Record</text:p>
${[...formLines, formNote].map((line) => `<text:p text:style-name="Small">${line}</text:p>`).join("\n")}
</office:text></office:body></office:document>`,
  text: ["Patient Record", ...formLines, formNote].join(" "),
};

const documentOf = (styles: string, body: string) => `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>${styles}</office:automatic-styles>
<office:body><office:text>${body}</office:text></office:body></office:document>`;
const paragraphOf = (style: string, text: string) => `<text:p text:style-name="${style}">${text}</text:p>`;

export const FORM_LABELS = ["Applicant name", "Postal address", "Telephone number", "Reason for the application"];
const formValues = (n: number, reason: string) => [`Person ${n}`, `${n} Harbor Street, Castle Town`, `0123 45${n}`, reason];
const formPages = [
  formValues(1, "The applicant moved to the town last spring and asks for a permit to open a small bakery near the harbor, with a terrace for six tables in the summer months."),
  formValues(2, "A second shop."),
];
export const RECEIPT: readonly (readonly [string, string])[] = [
  ["Coffee beans 1 kg", "12.50"], ["Whole milk 2 l", "2.10"], ["Rye bread", "3.40"], ["Butter 250 g", "2.95"],
  ["Apples 1.5 kg", "4.20"], ["Orange juice", "2.80"], ["Eggs, a dozen", "3.60"], ["Total", "31.55"],
];

/**
 * Two pages of one form, bold 13-point labels over 10-point values (the second page with
 * less value than label text), then a receipt whose prices stand at a right tab.
 */
const forms: ReadingFixture = {
  name: "forms.fodt",
  source: documentOf(
    `<style:style style:name="Label" style:family="paragraph"><style:paragraph-properties fo:margin-top="6pt"/><style:text-properties fo:font-size="13pt" fo:font-weight="bold"/></style:style>
<style:style style:name="NewPage" style:family="paragraph" style:parent-style-name="Label"><style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-size="13pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Value" style:family="paragraph"><style:text-properties fo:font-size="10pt"/></style:style>
<style:style style:name="Shop" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-size="10pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Item" style:family="paragraph"><style:paragraph-properties fo:margin-right="10cm"><style:tab-stops><style:tab-stop style:position="6.5cm" style:type="right"/></style:tab-stops></style:paragraph-properties><style:text-properties fo:font-size="10pt"/></style:style>`,
    formPages
      .map((values, page) => FORM_LABELS.map((label, i) => paragraphOf(page > 0 && i === 0 ? "NewPage" : "Label", label) + paragraphOf("Value", values[i]!)).join(""))
      .join("") +
      paragraphOf("Shop", "Corner Market") +
      RECEIPT.map(([item, price]) => paragraphOf("Item", `${item}<text:tab/>${price}`)).join(""),
  ),
  text: [...formPages.flatMap((values) => FORM_LABELS.flatMap((label, i) => [label, values[i]!])), "Corner Market", ...RECEIPT.flat()].join(" "),
};

const wrappedParagraphs = {
  footnote: `${prose(1, 40)} <text:span text:style-name="Raised">1</text:span> ${prose(2, 40)}`,
  largerWord: `${prose(3, 30)} <text:span text:style-name="Larger">Important</text:span> ${prose(4, 40)}`,
  firstIndent: prose(7, 60),
  hanging: prose(8, 60),
  bullets: [`• ${prose(9, 40)}`, `• ${prose(10, 40)}`, `1. ${prose(11, 40)}`],
  closing: prose(12, 60),
};

/** Paragraphs whose wrapped lines must stay one: a footnote mark, a larger word, indents, wrapped list items. */
const wrapping: ReadingFixture = {
  name: "wrapping.fodt",
  source: documentOf(
    `<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="6pt"/></style:style>
<style:style style:name="FirstIndent" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="6pt" fo:text-indent="1cm"/></style:style>
<style:style style:name="Hanging" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="6pt" fo:margin-left="1cm" fo:text-indent="-1cm"/></style:style>
<style:style style:name="Bullet" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="3pt" fo:margin-left="0.6cm" fo:text-indent="-0.6cm"/></style:style>
<style:style style:name="Raised" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
<style:style style:name="Larger" style:family="text"><style:text-properties fo:font-size="15pt"/></style:style>`,
    [
      paragraphOf("Body", wrappedParagraphs.footnote),
      paragraphOf("Body", wrappedParagraphs.largerWord),
      paragraphOf("FirstIndent", wrappedParagraphs.firstIndent),
      paragraphOf("Hanging", wrappedParagraphs.hanging),
      ...wrappedParagraphs.bullets.map((item) => paragraphOf("Bullet", item)),
      paragraphOf("Body", wrappedParagraphs.closing),
    ].join(""),
  ),
  text: [
    wrappedParagraphs.footnote.replace(/<[^>]+>/g, ""),
    wrappedParagraphs.largerWord.replace(/<[^>]+>/g, ""),
    wrappedParagraphs.firstIndent,
    wrappedParagraphs.hanging,
    ...wrappedParagraphs.bullets,
    wrappedParagraphs.closing,
  ].join("\n"),
};

export const ESTIMATE_ITEMS: readonly (readonly string[])[] = [
  ["Description", "Quantity", "Unit price", "Amount"],
  ["Roof tiles", "400", "1.25", "500"],
  ["Timber battens", "60", "3.5", "210"],
  ["Labour, two days", "2", "350", "700"],
  ["Scaffold hire", "1", "150", "150"],
];
const ESTIMATE_TERMS = Array.from({ length: 12 }, (_, i) => `${i + 1}. ${prose(i + 30, 14)}`);

const estimateRow = (cells: readonly (readonly [string, string] | null)[]) =>
  `<table:table-row>${cells.map((cell) => (cell === null ? "<table:table-cell/>" : cellOf(cell[0], cell[1]))).join("")}</table:table-row>`;

/**
 * An estimate as a spreadsheet prints it: one size throughout, bands shaded behind the
 * headers and every other item, a note in small print, and a second sheet of terms in that
 * small print (so that the document's most used size is not the estimate page's).
 */
const estimate: ReadingFixture = {
  name: "estimate.fods",
  source: `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${NAMESPACES} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<style:style style:name="Wide" style:family="table-column"><style:table-column-properties style:column-width="4.5cm"/></style:style>
<style:style style:name="Narrow" style:family="table-column"><style:table-column-properties style:column-width="2.5cm"/></style:style>
<style:style style:name="Terms" style:family="table-column"><style:table-column-properties style:column-width="17cm"/></style:style>
<style:style style:name="Plain" style:family="table-cell"/>
<style:style style:name="Band" style:family="table-cell"><style:table-cell-properties fo:background-color="#1f4e79"/><style:text-properties fo:color="#ffffff" fo:font-weight="bold"/></style:style>
<style:style style:name="Light" style:family="table-cell"><style:table-cell-properties fo:background-color="#dde5f0"/></style:style>
<style:style style:name="Small" style:family="table-cell"><style:text-properties fo:font-size="7pt"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Estimate">
<table:table-column table:style-name="Wide"/><table:table-column table:style-name="Narrow" table:number-columns-repeated="3"/>
${estimateRow([["Plain", "Harbor Building Works"], null, ["Band", "Estimate"], ["Band", "E-1042"]])}
${estimateRow([["Plain", "12 Quay Street"], null, ["Plain", "Date"], ["Plain", "2024-03-15"]])}
${estimateRow([["Band", "Customer"], ["Band", ""], ["Band", ""], ["Band", ""]])}
${estimateRow([["Plain", "Valley Farms"]])}
${ESTIMATE_ITEMS.map((row, r) => estimateRow(row.map((value) => [r === 0 ? "Band" : r % 2 === 0 ? "Light" : "Plain", value] as const))).join("\n")}
${estimateRow([null, null, ["Band", "Total"], ["Band", "1560"]])}
${estimateRow([["Small", "Prices include tax and stay valid for thirty days from the date of this estimate."]])}
</table:table><table:table table:name="Terms"><table:table-column table:style-name="Terms"/>
${ESTIMATE_TERMS.map((term) => estimateRow([["Small", term]])).join("\n")}
</table:table></office:spreadsheet></office:body></office:document>`,
  text: [
    ...["Harbor Building Works", "Estimate", "E-1042", "12 Quay Street", "Date", "2024-03-15", "Customer", "Valley Farms"],
    ...ESTIMATE_ITEMS.flat(),
    ...["Total", "1560", "Prices include tax and stay valid for thirty days from the date of this estimate."],
    ...ESTIMATE_TERMS,
  ].join(" "),
};

export const MANUAL_TITLE = "Chapter 2. Keeping the harbour cranes safe in every season of the year";
export const MANUAL_COLUMNS: readonly (readonly string[])[] = [
  ["Column name", "Data type", "Description"],
  ["CRANE_ID", "VARCHAR(30)", "Number of the crane."],
  ["INSPECTOR", "VARCHAR(10)", "Name of the inspector who signed the last report."],
  ["STATE", "VARCHAR(7)", "Safe, or closed until repaired."],
];
const manualCell = (style: string, paragraph: string, value: string) =>
  `<table:table-cell table:style-name="${style}"><text:p text:style-name="${paragraph}">${value}</text:p></table:table-cell>`;

/**
 * A manual's page: a title wrapped over two lines, and a ruled table in small print whose
 * header row is a shaded band with white bold text and no rule of its own, as manuals print
 * them.
 */
const manual: ReadingFixture = {
  name: "manual.fodt",
  source: documentOf(
    `<style:style style:name="Columns" style:family="table"><style:table-properties style:width="16cm" table:align="left"/></style:style>
<style:style style:name="HeadCell" style:family="table-cell"><style:table-cell-properties fo:background-color="#1f3864" fo:border="none" fo:padding="0.1cm"/></style:style>
<style:style style:name="BodyCell" style:family="table-cell"><style:table-cell-properties fo:border-bottom="0.5pt solid #000000" fo:border-left="0.5pt solid #000000" fo:border-right="0.5pt solid #000000" fo:border-top="none" fo:padding="0.1cm"/></style:style>
<style:style style:name="HeadText" style:family="paragraph"><style:text-properties fo:color="#ffffff" fo:font-size="9pt" fo:font-weight="bold"/></style:style>
<style:style style:name="CellText" style:family="paragraph"><style:text-properties fo:font-size="9pt"/></style:style>
<style:style style:name="Title" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="12pt"/><style:text-properties fo:font-size="22pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="6pt"/></style:style>`,
    paragraphOf("Title", MANUAL_TITLE) +
      paragraphOf("Body", "The table below lists the columns of the inspection view. Each row names a column, its data type and what it holds.") +
      `<table:table table:name="Columns" table:style-name="Columns"><table:table-column table:number-columns-repeated="3"/>` +
      MANUAL_COLUMNS.map(
        (row, r) => `<table:table-row>${row.map((value) => (r === 0 ? manualCell("HeadCell", "HeadText", value) : manualCell("BodyCell", "CellText", value))).join("")}</table:table-row>`,
      ).join("") +
      "</table:table>" +
      paragraphOf("Body", "After the table the text goes on as before."),
  ),
  text: [
    MANUAL_TITLE,
    "The table below lists the columns of the inspection view. Each row names a column, its data type and what it holds.",
    ...MANUAL_COLUMNS.flat(),
    "After the table the text goes on as before.",
  ].join(" "),
};

export const RIGHT_TO_LEFT_PARAGRAPHS = [
  "הנמל הגדול של העיר פתוח כל השנה, והאניות מגיעות אליו מכל הארצות שמסביב לים. בכל בוקר יוצאים הדייגים אל המים ושבים בערב עם השלל, והשוק שליד הגשר מתמלא באנשים שבאים לקנות דגים טריים.",
  "בחורף נסגר המגדל הישן לביקורים, אבל הגן שלמרגלותיו נשאר פתוח, ומשם אפשר לראות את העמק ואת ההרים הרחוקים. ספריית העיר מציעה סיורים בשפה העברית ובשפה Python פעמיים בשבוע.",
];

/** Two paragraphs of Hebrew, set right to left and justified, one with a Latin word inside. */
const rightToLeft: ReadingFixture = {
  name: "right-to-left.fodt",
  source: documentOf(
    `<style:style style:name="Hebrew" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" style:writing-mode="rl-tb" fo:margin-bottom="8pt"/><style:text-properties style:font-size-complex="12pt" style:language-complex="he" style:country-complex="IL"/></style:style>`,
    RIGHT_TO_LEFT_PARAGRAPHS.map((paragraph) => paragraphOf("Hebrew", paragraph)).join(""),
  ),
  text: RIGHT_TO_LEFT_PARAGRAPHS.join("\n"),
};

export const CV_ENTRIES: readonly (readonly [string, string])[] = [
  ["September 2019 – today", "Senior engineer at Harbor Works, leading a team of six that designs the cranes of the northern quay, their foundations and the control software that runs them."],
  ["March 2015 – August 2019", "Engineer at Valley Bridges, in charge of the inspection of forty river bridges and of the reports sent to the county each spring."],
  ["June 2012 – February 2015", "Assistant at the Castle Town planning office."],
];

/** A CV: dates in a borderless column beside what was done, on shared baselines. */
const cv: ReadingFixture = {
  name: "cv.fodt",
  source: documentOf(
    `<style:style style:name="Rows" style:family="table"><style:table-properties style:width="17cm" table:align="left"/></style:style>
<style:style style:name="Dates" style:family="table-column"><style:table-column-properties style:column-width="5.6cm"/></style:style>
<style:style style:name="Texts" style:family="table-column"><style:table-column-properties style:column-width="11.4cm"/></style:style>
<style:style style:name="Name" style:family="paragraph"><style:text-properties fo:font-size="20pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Entry" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="4pt"/><style:text-properties fo:font-size="10pt"/></style:style>`,
    paragraphOf("Name", "Ada Harbor") +
      `<table:table table:name="Experience" table:style-name="Rows"><table:table-column table:style-name="Dates"/><table:table-column table:style-name="Texts"/>` +
      CV_ENTRIES.map(
        ([dates, what]) =>
          `<table:table-row><table:table-cell><text:p text:style-name="Entry">${dates}</text:p></table:table-cell><table:table-cell><text:p text:style-name="Entry">${what}</text:p></table:table-cell></table:table-row>`,
      ).join("") +
      "</table:table>",
  ),
  text: ["Ada Harbor", ...CV_ENTRIES.map((entry) => entry.join(" "))].join("\n"),
};

export const READING_FIXTURES = { sheet, hyphenated, paper, forms, wrapping, estimate, manual, rightToLeft, cv };
export type ReadingFixtureName = keyof typeof READING_FIXTURES;

/** The documents printed to PDF by LibreOffice, with pdftotext's readings. */
export async function readingPdfs(): Promise<Record<ReadingFixtureName, OfficePdf & ReadingFixture>> {
  const fixtures = Object.values(READING_FIXTURES);
  const pdfs = await officePdfs(Object.fromEntries(fixtures.map((fixture) => [fixture.name, fixture.source])));
  const entries = Object.entries(READING_FIXTURES).map(([key, fixture]) => [key, { ...fixture, ...pdfs[fixture.name]! }]);
  return Object.fromEntries(entries) as Record<ReadingFixtureName, OfficePdf & ReadingFixture>;
}

export interface ScannedPage {
  /** A PDF of the page as a picture, and the path of that picture (a JPEG as Poppler made it). */
  bytes: Buffer;
  picture: string;
  text: string;
}

/** A small-print record printed by LibreOffice in `folder`, scanned at `dpi` and wrapped into a PDF of `pages` such pages. */
export async function scannedPage(folder: string, dpi = 150, pages = 1): Promise<ScannedPage> {
  const pdf = join(folder, "form.pdf");
  writeFileSync(pdf, (await officePdfs({ [form.name]: form.source }))[form.name]!.bytes);
  const prefix = join(folder, `scan-${dpi}`);
  execFileSync("pdftoppm", ["-r", String(dpi), "-f", "1", "-l", "1", "-jpeg", "-singlefile", pdf, prefix]);
  const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(execFileSync("pdfinfo", [pdf]).toString())!;
  const [widthPt, heightPt] = [Number(size[1]), Number(size[2])];
  const pixels = { width: Math.ceil((widthPt * dpi) / 72), height: Math.ceil((heightPt * dpi) / 72) };
  return { bytes: picturePdf(Array(pages).fill(readFileSync(`${prefix}.jpg`)), widthPt, heightPt, pixels), picture: `${prefix}.jpg`, text: form.text };
}

export { wordRecall } from "../../tools/word-recall";
