// XLSX and PPTX import in the page: LibreOffice-made files through importSource and its
// worker, judged against LibreOffice's own text, and hand-built parts for single rules.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, test } from "vitest";
import { convertWithOffice } from "../../tools/office-suite";
import { plainWords } from "../../tools/plain-words";
import { shapesDeck } from "../../tools/pptx-deck";
import { literalMarkers, previewText } from "../../tools/preview-text";
import { pageForFile } from "../file-page";
import { importBytes, officeFixture } from "./import-in-page";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-office-import-" });

function converted(parts: Record<string, string>, kind: "xlsx" | "pptx"): Promise<{ markdown?: string; error?: string }> {
  return page.evaluate(
    async ({ parts, kind }) => {
      const { officeMarkdown } = await load("/src/import/office/office-markdown.ts");
      try {
        return { markdown: officeMarkdown(parts, kind) };
      } catch (failure) {
        return { error: (failure as Error).message };
      }
    },
    { parts, kind },
  );
}

describe("LibreOffice-made files", () => {
  test("a workbook keeps its cells in their places, as LibreOffice's own CSV has them", async () => {
    const path = officeFixture("figures.xlsx");
    const result = await importBytes(page, [...readFileSync(path)], "xlsx");
    expect(result.notice).toBe(
      "Imported cell values. Formulas use cached results; charts, merged cells and some number formats are not preserved.",
    );
    expect(result.markdown).toBe(
      [
        "## figures",
        "",
        "| Region | Units | Revenue | Shipped |",
        "| --- | --- | --- | --- |",
        "| North | 120 | 4500.5 | 2024-01-15 |",
        "| South | 80 | 3200 | 2024-02-01 |",
        "| East, coastal | 45 | 1999.99 | 2024-03-10 |",
      ].join("\n"),
    );
    const [csv] = await convertWithOffice([path], "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false", dir);
    const officeRows = readFileSync(csv!, "utf8").trim().split(/\r?\n/).map((line) => line.match(/("[^"]*"|[^,]*)(,|$)/g)!.slice(0, -1).map((cell) => cell.replace(/,$/, "").replace(/^"|"$/g, "")));
    const ourRows = result.markdown!.split("\n").slice(2).filter((line) => !line.startsWith("| ---")).map((line) => line.slice(2, -2).split(" | "));
    expect(ourRows).toEqual(officeRows);
  }, 300_000);

  test("a deck keeps titles, text and tables, word for word as LibreOffice prints it", async () => {
    const path = officeFixture("slides.pptx");
    const result = await importBytes(page, [...readFileSync(path)], "pptx");
    expect(result.notice).toBe(
      "Imported slide text and tables. Images become captions; slide layout, animations and speaker notes are not preserved.",
    );
    expect(result.markdown).toBe(
      [
        "## Launch plan",
        "Ship the beta in March",
        "Collect feedback from pilot users",
        "## Budget",
        "| Team | Cost |\n| --- | --- |\n| Design | 40 |",
        "## Questions welcome",
        "[No extractable text]",
      ].join("\n\n"),
    );
    const [pdf] = await convertWithOffice([path], "pdf", dir);
    const printed = execFileSync("pdftotext", ["-layout", pdf!, "-"]).toString();
    expect(plainWords(result.markdown!.replace("[No extractable text]", ""))).toEqual(plainWords(printed));
  }, 300_000);
});

const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

function relationshipsXml(targets: string[], extra = ""): string {
  const items = targets.map((target, k) => `<Relationship Id="rId${k + 1}" Type="x" Target="${target}"/>`).join("");
  return `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${items}${extra}</Relationships>`;
}

/** A workbook whose sheets hold the given sheetData contents. */
function workbook(sheets: string[], options: { strings?: string; styles?: string; names?: (string | null)[]; date1904?: boolean; targets?: string[] } = {}) {
  const sheetElements = sheets
    .map((_, k) => {
      const name = options.names?.[k] === undefined ? ` name="S${k + 1}"` : options.names[k] === null ? "" : ` name="${options.names[k]}"`;
      return `<sheet${name} sheetId="${k + 1}" r:id="rId${k + 1}"/>`;
    })
    .join("");
  const parts: Record<string, string> = {
    "xl/workbook.xml": `<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="${REL}"><workbookPr date1904="${options.date1904 ? "true" : "false"}"/><sheets>${sheetElements}</sheets></workbook>`,
    "xl/_rels/workbook.xml.rels": relationshipsXml(options.targets ?? sheets.map((_, k) => `worksheets/sheet${k + 1}.xml`)),
  };
  sheets.forEach((data, k) => (parts[`xl/worksheets/sheet${k + 1}.xml`] = `<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${data}</sheetData></worksheet>`));
  if (options.strings) parts["xl/sharedStrings.xml"] = `<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">${options.strings}</sst>`;
  if (options.styles) parts["xl/styles.xml"] = `<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">${options.styles}</styleSheet>`;
  return parts;
}

const STYLES = `<numFmts><numFmt numFmtId="164" formatCode="0.0%"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="20"/></cellXfs>`;

describe("XLSX conversion rules", () => {
  const cases: [string, Record<string, string>, string][] = [
    [
      "cell types, styles and shared strings without their phonetic runs",
      workbook(
        [
          `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>in</t><r><t>line</t></r></is></c></row>` +
            `<row r="2"><c r="A2" s="1"><v>45292.5</v></c><c r="B2" s="2"><v>0.1234</v></c><c r="C2" s="3"><v>45292.5</v></c></row>` +
            `<row r="3"><c r="A3" t="b"><v>0</v></c><c r="B3"><f>A1</f></c><c r="C3" t="str"><f>B1</f><v>cached</v></c></row>`,
        ],
        { strings: `<si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si><si><r><t>a*b</t></r><r><t xml:space="preserve"> c|d</t></r></si>`, styles: STYLES },
      ),
      "## S1\n\n| 東京 | a\\*b c\\|d | inline |\n| --- | --- | --- |\n| 2024-01-01 12:00:00 | 12.3% | 12:00:00 |\n| FALSE | \\[Formula without cached value\\] | cached |",
    ],
    [
      "a sheet whose only cell is C3, and a sheet without a name",
      workbook([`<row r="3"><c r="C3"><v>9</v></c></row>`, `<row><c><v>1</v></c><c><v>2</v></c></row>`], { names: [undefined as never, null] }),
      "## S1\n\n|  |  |  |\n| --- | --- | --- |\n|  |  |  |\n|  |  | 9 |\n\n## Sheet\n\n| 1 | 2 |\n| --- | --- |",
    ],
    ["column AF is the last one", workbook([`<row r="1"><c r="AF1"><v>x</v></c></row>`]), `## S1\n\n|${"  |".repeat(31)} x |\n|${" --- |".repeat(32)}`],
    ["the 1904 date system", workbook([`<row><c s="1"><v>0</v></c></row>`], { styles: STYLES, date1904: true }), "## S1\n\n| 1904-01-01 |\n| --- |"],
    ["line breaks in a cell fold to one space", workbook([`<row><c t="inlineStr"><is><t>a&#13;&#10;&#10;b</t></is></c></row>`]), "## S1\n\n| a b |\n| --- |"],
  ];
  test.each(cases)("%s", async (_, parts, markdown) => {
    expect(await converted(parts, "xlsx")).toEqual({ markdown });
  });

  // A sheet formatted by whole rows is saved with tens of thousands of empty cells in a row.
  // Work is counted in element lookups, not time: none of the page's slices takes the whole row.
  test("a row of 30,000 formatted empty cells is looked at a few hundred cells to a step", async () => {
    const value = (text: string) => `<c t="inlineStr"><is><t>${text}</t></is></c>`;
    const parts = workbook([`<row>${value("Name")}${`<c s="1"/>`.repeat(30_000)}${value("Last")}</row>`]);
    const result = await page.evaluate(async (parts) => {
      const { officeSteps } = await load("/src/import/office/office-markdown.ts");
      const lookup = Element.prototype.getElementsByTagNameNS;
      let lookups = 0;
      let most = 0;
      Element.prototype.getElementsByTagNameNS = function (this: Element, namespace: string | null, name: string) {
        lookups++;
        return lookup.call(this, namespace, name);
      } as typeof lookup;
      try {
        const steps = officeSteps(parts, "xlsx");
        for (;;) {
          const step = steps.next();
          [most, lookups] = [Math.max(most, lookups), 0];
          if (step.done) return { markdown: step.value as string, most };
        }
      } finally {
        Element.prototype.getElementsByTagNameNS = lookup;
      }
    }, parts);
    expect(result.markdown).toBe("## S1\n\n| Name | Last |\n| --- | --- |");
    expect(result.most).toBeLessThan(3_000);
  });

  test("a chart sheet is passed over and the worksheets beside it are read", async () => {
    const parts = workbook([`<row><c><v>1</v></c></row>`]);
    const chartsheet = `<Relationship Id="rId9" Type="${REL}/chartsheet" Target="chartsheets/sheet1.xml"/>`;
    parts["xl/workbook.xml"] = parts["xl/workbook.xml"]!.replace("</sheets>", `<sheet name="Chart1" sheetId="9" r:id="rId9"/></sheets>`);
    parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"]!.replace("</Relationships>", `${chartsheet}</Relationships>`);
    expect(await converted(parts, "xlsx")).toEqual({ markdown: "## S1\n\n| 1 |\n| --- |" });
  });

  const damaged = "This Office document is damaged or unsupported.";
  const failures: [string, Record<string, string>, string][] = [
    ["a cell in column AG", workbook([`<row r="1"><c r="AG1"><v>x</v></c></row>`]), "Worksheets support up to 32 columns."],
    ["row 1,001", workbook([`<row r="1001"><c><v>x</v></c></row>`]), "Worksheets support up to 1,000 rows."],
    ["21 worksheets", workbook(Array(21).fill("")), "Workbooks support up to 20 worksheets."],
    ["a shared string index past the list", workbook([`<row><c t="s"><v>3</v></c></row>`], { strings: "<si><t>a</t></si>" }), damaged],
    ["a sheet reached through ..", workbook([""], { targets: ["../worksheets/sheet1.xml"] }), damaged],
    ["a sheet reached through a backslash", workbook([""], { targets: ["worksheets\\sheet1.xml"] }), damaged],
    ["a sheet reached through a colon", workbook([""], { targets: ["file:///etc/passwd"] }), damaged],
    [
      "a sheet whose relationship is external",
      { ...workbook([""]), "xl/_rels/workbook.xml.rels": relationshipsXml([]).replace("</Relationships>", `<Relationship Id="rId1" Type="x" Target="worksheets/sheet1.xml" TargetMode="External"/></Relationships>`) },
      damaged,
    ],
    ["a missing relationships part", { "xl/workbook.xml": workbook([""])["xl/workbook.xml"]! }, damaged],
    ["an entity declaration", { ...workbook([""]), "xl/sharedStrings.xml": `<!DOCTYPE sst [<!ENTITY e "x">]><sst/>` }, damaged],
    ["nesting deeper than 80", workbook(["<row>" + "<x>".repeat(80) + "</x>".repeat(80) + "</row>"]), "This Office document is too complex to import."],
  ];
  test.each(failures)("%s fails with its sentence", async (_, parts, error) => {
    expect(await converted(parts, "xlsx")).toEqual({ error });
  });
});

const P = "http://schemas.openxmlformats.org/presentationml/2006/main";
const A = "http://schemas.openxmlformats.org/drawingml/2006/main";

function deck(slides: string[]): Record<string, string> {
  const ids = slides.map((_, k) => `<p:sldId id="${256 + k}" r:id="rId${k + 1}"/>`).join("");
  const parts: Record<string, string> = {
    "ppt/presentation.xml": `<p:presentation xmlns:p="${P}" xmlns:r="${REL}"><p:sldIdLst>${ids}</p:sldIdLst></p:presentation>`,
    "ppt/_rels/presentation.xml.rels": relationshipsXml(slides.map((_, k) => `slides/slide${k + 1}.xml`)),
  };
  slides.forEach((body, k) => (parts[`ppt/slides/slide${k + 1}.xml`] = `<p:sld xmlns:p="${P}" xmlns:a="${A}"><p:cSld><p:spTree>${body}</p:spTree></p:cSld></p:sld>`));
  return parts;
}

const shape = (paragraphs: string[], placeholder?: string) =>
  `<p:sp><p:nvSpPr><p:cNvPr id="2" name="s"/><p:nvPr>${placeholder ? `<p:ph type="${placeholder}"/>` : ""}</p:nvPr></p:nvSpPr><p:txBody>${paragraphs
    .map((text) => `<a:p><a:r><a:t>${text}</a:t></a:r></a:p>`)
    .join("")}</p:txBody></p:sp>`;

describe("PPTX conversion rules", () => {
  test("titles, first blocks as headings, tables, image captions and empty slides", async () => {
    const table = `<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>k|1</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>`;
    const picture = `<p:pic><p:nvPicPr><p:cNvPr id="3" name="p" descr="Sales *chart*"/></p:nvPicPr></p:pic>`;
    const parts = deck([
      shape([]  , "title") + shape(["Body first", "", "more"]) + shape(["Real # title"], "ctrTitle") + shape(["Second title"], "title") + table + picture,
      shape(["Only block"]),
      "",
    ]);
    expect(await converted(parts, "pptx")).toEqual({
      markdown: [
        "## Real # title",
        "Body first",
        "more",
        "Second title",
        "| k\\|1 |\n| --- |",
        "[Image: Sales \\*chart\\*]",
        "## Only block",
        "[No extractable text]",
        "## Slide 3",
        "[No extractable text]",
      ].join("\n\n"),
    });
  });

  test("200 slides pass; 201 fail with their sentence", async () => {
    const many = (count: number) => deck(Array(count).fill(shape(["x"])));
    expect((await converted(many(200), "pptx")).markdown?.split("## x").length).toBe(201);
    expect(await converted(many(201), "pptx")).toEqual({ error: "Presentations support up to 200 slides." });
  });

  test("a slide whose part is missing is damaged", async () => {
    const parts = deck([shape(["x"])]);
    delete parts["ppt/slides/slide1.xml"];
    expect(await converted(parts, "pptx")).toEqual({ error: "This Office document is damaged or unsupported." });
  });
});

describe("PPTX shapes of other programs", () => {
  test("breaks and cell paragraphs are spaced, a slide without a title is not headed by a table row, a chart gives its text", async () => {
    const path = join(dir, "shapes.pptx");
    writeFileSync(path, await shapesDeck());
    const result = await importBytes(page, [...readFileSync(path)], "pptx");
    expect(result.markdown).toBe(
      [
        "## Review notes",
        "Comment 1: Main point",
        "| Comment 2: Sub comment | k |\n| --- | --- |\n| a | b |",
        "## Slide 2",
        "| Key | Value |\n| --- | --- |\n| rate | 4 |",
        "## Slide 3",
        "Quarterly sales: North, South; Spring, Autumn",
      ].join("\n\n"),
    );
    const [pdf] = await convertWithOffice([path], "pdf", dir);
    const printed = execFileSync("pdftotext", [pdf!, "-"]).toString();
    const shown = previewText(result.markdown!).text;
    // The chart line's own separators aside, every word shown is one LibreOffice prints.
    const words = (text: string) => plainWords(text).map((word) => word.replace(/[:;,]$/, ""));
    const printedWords = new Set(words(printed));
    const headings = new Set(["Slide", "2", "3"]);
    expect(words(shown).filter((word) => !printedWords.has(word) && !headings.has(word))).toEqual([]);
    expect(literalMarkers(result.markdown!, printed)).toEqual([]);
  }, 300_000);
});
