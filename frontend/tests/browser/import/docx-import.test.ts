// DOCX import in the page: LibreOffice-made files through importSource and its worker, and
// hand-built parts through the conversion, for the rules a real file seldom shows alone.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, test } from "vitest";
import { convertWithOffice } from "../../tools/office-suite";
import { plainWords } from "../../tools/plain-words";
import { pageForFile } from "../file-page";
import { importBytes, officeFixture } from "./import-in-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const CONTENT_TYPES = `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`;

function documentXml(body: string, namespace = W): string {
  return `<w:document xmlns:w="${namespace}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><w:body>${body}</w:body></w:document>`;
}

function relationships(entries: Record<string, string>): string {
  const items = Object.entries(entries)
    .map(([id, target]) => `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="${target}" TargetMode="External"/>`)
    .join("");
  return `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${items}</Relationships>`;
}

const styles = `<w:styles xmlns:w="${W}">
  <w:style w:styleId="Custom"><w:name w:val="My Custom"/><w:basedOn w:val="Heading2"/></w:style>
  <w:style w:styleId="Chapter"><w:name w:val="heading 3"/></w:style>
  <w:style w:styleId="Title"><w:name w:val="Title"/></w:style>
  <w:style w:styleId="ListNumber"><w:name w:val="List Number"/></w:style>
  <w:style w:styleId="ListBullet2"><w:name w:val="List Bullet 2"/></w:style>
  <w:style w:styleId="Steps"><w:name w:val="Steps"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr></w:style>
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr><w:rFonts w:ascii="Courier New"/></w:rPr></w:style>
  <w:style w:type="paragraph" w:styleId="Body"><w:name w:val="Body"/><w:basedOn w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="Preformatted"><w:name w:val="Preformatted Text"/><w:rPr><w:rFonts w:ascii="Liberation Mono"/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="Emphasis"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="StrongEmphasis"><w:name w:val="Strong Emphasis"/><w:basedOn w:val="Emphasis"/><w:rPr><w:b/></w:rPr></w:style>
  <w:style w:type="character" w:styleId="SourceText"><w:name w:val="Source Text"/><w:rPr><w:rFonts w:ascii="DejaVu Sans Mono"/></w:rPr></w:style>
</w:styles>`;

const numbering = `<w:numbering xmlns:w="${W}">
  <w:abstractNum w:abstractNumId="7">
    <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl>
    <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl>
  </w:abstractNum>
  <w:abstractNum w:abstractNumId="8"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>
  <w:num w:numId="1"><w:abstractNumId w:val="7"/></w:num>
  <w:num w:numId="2"><w:abstractNumId w:val="8"/></w:num>
  <w:num w:numId="3"><w:abstractNumId w:val="7"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/></w:lvlOverride></w:num>
</w:numbering>`;

const run = (text: string, properties = "") => `<w:r><w:rPr>${properties}</w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (content: string, properties = "") => `<w:p><w:pPr>${properties}</w:pPr>${content}</w:p>`;
const item = (numId: number, level: number, text: string) =>
  para(run(text), `<w:numPr><w:ilvl w:val="${level}"/><w:numId w:val="${numId}"/></w:numPr>`);
const mono = (text: string) => run(text, `<w:rFonts w:ascii="Courier New"/>`);
const mr = (text: string) => `<m:r><m:t>${text}</m:t></m:r>`;
const math = (content: string) => `<m:oMath>${content}</m:oMath>`;
const cell = (content: string, properties = "") => `<w:tc><w:tcPr>${properties}</w:tcPr>${para(run(content))}</w:tc>`;

function converted(body: string, extra: Record<string, string> = {}): Promise<{ markdown?: string; error?: string }> {
  const parts = {
    "[Content_Types].xml": CONTENT_TYPES,
    "word/document.xml": documentXml(body),
    "word/styles.xml": styles,
    "word/numbering.xml": numbering,
    "word/_rels/document.xml.rels": relationships({ rId1: "https://example.test/a(b)", rId2: "https://example.test/a b" }),
    ...extra,
  };
  return page.evaluate(async (parts) => {
    const { docxMarkdownSteps } = await load("/src/import/docx/docx-markdown.ts");
    const { runToEnd } = await load("/src/import/generator-runners.ts");
    try {
      return { markdown: runToEnd(docxMarkdownSteps(parts)) };
    } catch (failure) {
      return { error: (failure as Error).message };
    }
  }, parts);
}

const LIBREOFFICE_FILES: [string, string[]][] = [
  [
    "structure.docx",
    [
      "# Quarterly report",
      "The **first** paragraph has *italic words* and a [link to the report](https://example.com/report).",
      "## Plans",
      "1. Gather the figures",
      "2. Write the summary",
      "   - keep it short",
      "   - cite sources",
      "3. Send it out",
      "### Costs",
      "| Item | Amount |\n| --- | --- |\n| Paper | 12 |\n| Ink and toner | 30 |",
      "Contact [the team](mailto:team@example.com) with questions.",
    ],
  ],
  [
    "features.docx",
    [
      "# Release notes",
      "Version ***two*** ships with ` quorvalex --check ` and a new [manual](https://example.org/docs?a=%281%29).",
      "## Steps",
      "1. Install the package",
      "   1. download it",
      "   2. verify the signature",
      "2. Run the check",
      // LibreOffice marks code with its own styles ("Source Text", "Preformatted Text"), not a font on the run.
      "```\nmake build\nmake test\n```",
      "## Matrix",
      "| Feature | Linux | Notes |\n| --- | --- | --- |\n| Export | yes | PDF and DOCX |\n| Import from a spreadsheet |  | values only |",
      "Symbols such as \\* and \\_ and # stay literal.",
    ],
  ],
];

test("LibreOffice-made files keep headings, lists, emphasis, links and table cells, word for word as LibreOffice reads them", async () => {
  const paths = LIBREOFFICE_FILES.map(([name]) => officeFixture(name));
  const dir = mkdtempSync(join(tmpdir(), "quorvalex-docx-import-"));
  try {
    const texts = await convertWithOffice(paths, "txt:Text (encoded):UTF8", dir);
    for (const [k, [, blocks]] of LIBREOFFICE_FILES.entries()) {
      const result = await importBytes(page, [...readFileSync(paths[k]!)], "docx");
      expect(result.notice).toBe(
        "Imported document text and basic structure. Images become captions; page layout and merged table cells may change.",
      );
      expect(result.markdown).toBe(blocks.join("\n\n"));
      expect(plainWords(result.markdown!)).toEqual(plainWords(readFileSync(texts[k]!, "utf8")));
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}, 300_000);

test("a web page saved as DOCX by LibreOffice keeps its code, emphasis and strong text, which it writes as styles", async () => {
  const dir = mkdtempSync(join(tmpdir(), "quorvalex-docx-page-"));
  try {
    const html = join(dir, "page.html");
    writeFileSync(
      html,
      "<h1>Strings</h1><p>A <em>string</em> is <strong>owned</strong>; call <code>String::new</code> first.</p>" +
        "<pre>fn main() {\n    let s = String::new();\n}</pre><p>After the listing.</p>",
    );
    const [docx] = await convertWithOffice([html], "docx:MS Word 2007 XML", dir, ["--infilter=HTML (StarWriter)"]);
    const result = await importBytes(page, [...readFileSync(docx!)], "docx");
    expect(result.markdown).toBe(
      "# Strings\n\nA *string* is **owned**; call ` String::new ` first.\n\n```\nfn main() {\n    let s = String::new();\n}\n```\n\nAfter the listing.",
    );
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}, 300_000);

test("the worker's failures reach the page as sentences", async () => {
  expect(await importBytes(page, null, "docx")).toEqual({ error: "DOCX import supports files up to 2 MiB." });
  expect(await importBytes(page, [0x50, 0x4b, 3, 4, 0, 0], "docx")).toEqual({ error: "This DOCX file is damaged or unsupported." });
});

test("Cancel while the worker unpacks or while the page converts ends the import as cancelled", async () => {
  const bytes = [...readFileSync(officeFixture("structure.docx"))];
  const outcome = await page.evaluate(async (bytes) => {
    const { importSource } = await load("/src/import/import.ts");
    const { errorText } = await load("/src/page/conversion-runtime.ts");
    const source = { name: "a.docx", kind: "docx", text: null, bytes, error: null };
    const RealWorker = window.Worker;
    const createDocument = DOMImplementation.prototype.createDocument;
    const outcomes: { error: string; terminated: number }[] = [];
    for (const moment of ["worker", "conversion"]) {
      const controller = new AbortController();
      let terminated = 0;
      window.Worker = class extends RealWorker {
        override postMessage(message: unknown) {
          super.postMessage(message);
          if (moment === "worker") controller.abort();
        }
        override terminate() {
          terminated += 1;
          super.terminate();
        }
      } as typeof Worker;
      // Each part the conversion reads becomes a document of its own.
      DOMImplementation.prototype.createDocument = function (...args: Parameters<DOMImplementation["createDocument"]>) {
        if (moment === "conversion") controller.abort();
        return createDocument.apply(this, args);
      };
      try {
        await importSource(source, { signal: controller.signal });
        outcomes.push({ error: "", terminated });
      } catch (failure) {
        outcomes.push({ error: errorText(failure), terminated });
      } finally {
        window.Worker = RealWorker;
        DOMImplementation.prototype.createDocument = createDocument;
      }
    }
    return outcomes;
  }, bytes);
  expect(outcome).toEqual([
    { error: "Conversion cancelled.", terminated: 1 },
    { error: "Conversion cancelled.", terminated: 1 },
  ]);
});

describe("DOCX conversion rules", () => {
  const bodyCases: [string, string, string][] = [
    ["a style based on Heading2", para(run("Custom"), `<w:pStyle w:val="Custom"/>`), "## Custom"],
    ["a style named heading 3", para(run("Named"), `<w:pStyle w:val="Chapter"/>`), "### Named"],
    ["outline level 0", para(run("Outlined"), `<w:outlineLvl w:val="0"/>`), "# Outlined"],
    ["a heading ending in a number sign keeps it", para(run("Issue #"), `<w:outlineLvl w:val="0"/>`), "# Issue \\#"],
    [
      "nested numbering: the child under the parent's text, restarted by the next parent",
      [item(1, 0, "one"), item(1, 1, "child"), item(1, 1, "child"), item(1, 0, "two"), item(1, 1, "again")].join(""),
      "1. one\n\n   1. child\n\n   2. child\n\n2. two\n\n   1. again",
    ],
    [
      "a nested item with no item open above it starts the line instead of indenting into code",
      [item(1, 0, "top"), para(run("between")), item(2, 1, "deep"), item(1, 2, "deeper")].join(""),
      "1. top\n\nbetween\n\n+ deep\n\n  - deeper",
    ],
    [
      "a deeper item after a paragraph that closed its list keeps its number apart from the items that follow",
      [item(1, 0, "First"), item(1, 1, "Sub one"), para(run("Prose")), item(1, 1, "Sub two"), item(1, 0, "Second")].join(""),
      "1. First\n\n   1. Sub one\n\nProse\n\n2) Sub two\n\n2. Second",
    ],
    [
      "lists continue after other paragraphs; another numId counts on its own; a start override",
      [item(1, 0, "a"), para(run("between")), item(1, 0, "b"), item(2, 0, "dot"), item(3, 0, "five")].join(""),
      "1. a\n\nbetween\n\n2. b\n\n- dot\n\n5. five",
    ],
    ["the Title style is the first heading", para(run("Report"), `<w:pStyle w:val="Title"/>`), "# Report"],
    [
      "list styles number their paragraphs without a numbering part; numId 0 takes the number away",
      [
        para(run("one"), `<w:pStyle w:val="ListNumber"/>`),
        para(run("two"), `<w:pStyle w:val="ListNumber"/>`),
        para(run("sub"), `<w:pStyle w:val="ListBullet2"/>`),
        para(run("plain"), `<w:pStyle w:val="ListNumber"/><w:numPr><w:numId w:val="0"/></w:numPr>`),
        para(run("step"), `<w:pStyle w:val="Steps"/>`),
      ].join(""),
      "1. one\n\n2. two\n\n   - sub\n\nplain\n\n1. step",
    ],
    [
      "a code line keeps its runs inside insertions, links and smart tags",
      para(mono("a") + `<w:ins>${mono("b")}</w:ins><w:hyperlink r:id="rId1">${mono("c")}</w:hyperlink><w:smartTag>${mono("d")}</w:smartTag>`),
      "```\nabcd\n```",
    ],
    ["bold italic keeps the space outside", para(run("word ", "<w:b/><w:i/>") + run("after")), "***word*** after"],
    ["a switched-off property is plain", para(run("plain", `<w:b w:val="false"/><w:i w:val="0"/>`)), "plain"],
    ["Courier New with two backticks", para(run("see ") + mono("a``b")), "see ``` a``b ```"],
    [
      "character styles mark their runs, along their base, unless the run switches a mark off",
      para(
        run("a", `<w:rStyle w:val="Emphasis"/>`) + run(" b", `<w:rStyle w:val="StrongEmphasis"/>`) + run(" c", `<w:rStyle w:val="Emphasis"/><w:i w:val="0"/>`) +
          run(" ") + run("d", `<w:rStyle w:val="SourceText"/>`),
      ),
      "*a **b*** c ` d `",
    ],
    [
      "a paragraph style in a fixed-pitch face makes code lines; the document's own default face does not",
      para(run("  x = 1"), `<w:pStyle w:val="Preformatted"/>`) + para(run("y", `<w:rStyle w:val="SourceText"/>`)) + para(run("body"), `<w:pStyle w:val="Body"/>`) + para(run("normal")),
      "```\n  x = 1\ny\n```\n\nbody\n\nnormal",
    ],
    [
      "code in a table cell stays on the cell's line as a code span, its pipe escaped",
      `<w:tbl><w:tr>${cell("head")}</w:tr><w:tr><w:tc>${para(mono("a | b")) + para(mono("c"))}</w:tc></w:tr></w:tbl>`,
      "| head |\n| --- |\n| ` a \\| b c ` |",
    ],
    ["three Consolas paragraphs are one block", [1, 2, 3].map((n) => para(run(`x = ${n}`, `<w:rFonts w:ascii="consolas"/>`))).join(""), "```\nx = 1\nx = 2\nx = 3\n```"],
    [
      "code lines come out before a content control's blocks",
      para(mono("code")) + `<w:sdt><w:sdtContent>${para(run("inside"))}</w:sdtContent></w:sdt>`,
      "```\ncode\n```\n\ninside",
    ],
    [
      "links: parentheses encoded, a target with a space stays text",
      para(`<w:hyperlink r:id="rId1">${run("paren")}</w:hyperlink>${run(" ")}<w:hyperlink r:id="rId2">${run("spaced")}</w:hyperlink>`) ,
      "[paren](https://example.test/a%28b%29) spaced",
    ],
    ["deleted text is left out, inserted text kept", para(`<w:del>${run("gone")}</w:del><w:ins>${run("kept")}</w:ins>`), "kept"],
    ["field instructions are dropped", para(`<w:r><w:instrText>PAGE</w:instrText></w:r>${run("shown")}`), "shown"],
    [
      "an image caption from its description",
      para(`<w:r><w:drawing><wp:inline><wp:docPr id="1" name="x" descr="Chart"/></wp:inline></w:drawing></w:r>`),
      "[Image: Chart]",
    ],
    ["markup characters are escaped", para(run("a*b_c #1 [x] &lt;y&gt; | \\")), "a\\*b\\_c #1 \\[x\\] \\<y\\> \\| \\\\"],
    ["a line break is a hard break; a tab is four spaces", para(`<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:tab/><w:t>c</w:t></w:r>`), "a  \nb    c"],
    [
      "an n-ary sum, a delimiter with a separator, a function and a bar, inline",
      para(
        run("Sum ") +
          math(`<m:nary><m:naryPr><m:chr m:val="∑"/></m:naryPr><m:sub>${mr("i")}</m:sub><m:sup>${mr("n")}</m:sup><m:e>${mr("x")}</m:e></m:nary>`) +
          run(", ") +
          math(`<m:d><m:dPr><m:begChr m:val="["/><m:endChr m:val="]"/></m:dPr><m:e>${mr("a")}</m:e><m:e>${mr("b")}</m:e></m:d>`) +
          run(", ") +
          math(`<m:func><m:fName>${mr("sin")}</m:fName><m:e>${mr("θ")}</m:e></m:func>`) +
          run(" and ") +
          math(`<m:bar><m:barPr><m:pos m:val="top"/></m:barPr><m:e>${mr("z")}</m:e></m:bar>`),
      ),
      "Sum $\\sum_{i}^{n} x$, $\\left[ a \\middle| b \\right]$, $\\sin θ$ and $\\overline{z}$",
    ],
    [
      "an equation alone in its paragraph is a display formula; one with an unknown part keeps its text",
      para(math(`<m:sSup><m:e>${mr("e")}</m:e><m:sup>${mr("x")}</m:sup></m:sSup>`)) +
        para(run("Then ") + math(mr("x") + `<m:phant><m:e>${mr("+y")}</m:e></m:phant>`)) +
        `<w:p><m:oMathPara>${math(`<m:f><m:num>${mr("1")}</m:num><m:den>${mr("2")}</m:den></m:f>`)}</m:oMathPara></w:p>`,
      "$$\ne^{x}\n$$\n\nThen $x+y$\n\n$$\n\\frac{1}{2}\n$$",
    ],
    [
      "a second row with gridSpan 3 is padded with two empty cells",
      `<w:tbl><w:tr>${cell("h1")}${cell("h2")}${cell("h3")}</w:tr><w:tr>${cell("wide", `<w:gridSpan w:val="3"/>`)}</w:tr></w:tbl>`,
      "| h1 | h2 | h3 |\n| --- | --- | --- |\n| wide |  |  |",
    ],
    [
      "a table nested in a cell is flattened and code in a cell keeps its pipe escaped",
      `<w:tbl><w:tr>${cell("outer")}<w:tc><w:tbl><w:tr>${cell("in1")}${cell("in2")}</w:tr></w:tbl></w:tc></w:tr><w:tr><w:tc>${para(mono("a|b") + run(" and ") + run("x", `<w:rStyle w:val="QuorvalexInlineCode"/>`))}</w:tc></w:tr></w:tbl>`,
      "| outer | in1 in2 |\n| --- | --- |\n| ` a\\|b ` and ` x ` |  |",
    ],
  ];
  test.each(bodyCases)("%s", async (_, body, markdown) => {
    expect(await converted(body)).toEqual({ markdown });
  });

  test("the Strict vocabulary reads the same", async () => {
    const strict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
    const result = await converted("", { "word/document.xml": documentXml(para(run("strict", "<w:b/>")), strict) });
    expect(result).toEqual({ markdown: "**strict**" });
  });

  const deep = "<w:sdt><w:sdtContent>".repeat(40) + para(run("deep")) + "</w:sdtContent></w:sdt>".repeat(40);
  const failures: [string, string, Record<string, string>, string][] = [
    ["a gridSpan of 33", `<w:tbl><w:tr>${cell("x", `<w:gridSpan w:val="33"/>`)}</w:tr></w:tbl>`, {}, "This DOCX table is too large or has invalid column spans."],
    ["a row over 32 cells", `<w:tbl><w:tr>${cell("x", `<w:gridSpan w:val="32"/>`)}${cell("y")}</w:tr></w:tbl>`, {}, "This DOCX table is too large to import."],
    ["1,001 rows", `<w:tbl>${`<w:tr>${cell("r")}</w:tr>`.repeat(1_001)}</w:tbl>`, {}, "This DOCX table is too large to import."],
    ["nesting deeper than 80", deep, {}, "This DOCX document is too complex to import."],
    ["more than 30,000 nodes across the parts", para(run("x")).repeat(5_000), {}, "This DOCX document is too complex to import."],
    ["a document type declaration", "", { "word/styles.xml": `<!doctype x [<!ENTITY a "b">]><x/>` }, "This DOCX file is damaged or unsupported."],
    ["XML that does not parse", "", { "word/numbering.xml": "<w:numbering>" }, "This DOCX file is damaged or unsupported."],
    ["a content type that is not a Word document", "", { "[Content_Types].xml": CONTENT_TYPES.replace("document.main", "template.main") }, "This DOCX file is damaged or unsupported."],
    ["a root outside the WordprocessingML namespaces", "", { "word/document.xml": documentXml("", "urn:other") }, "This DOCX file is damaged or unsupported."],
    ["no body", "", { "word/document.xml": `<w:document xmlns:w="${W}"/>` }, "This DOCX file is damaged or unsupported."],
    ["over 1 MiB of XML in all", "", { "word/styles.xml": `<w:styles xmlns:w="${W}">${" ".repeat(1_048_576)}</w:styles>` }, "This DOCX file is damaged or unsupported."],
  ];
  test.each(failures)("%s fails with its sentence", async (_, body, extra, error) => {
    expect(await converted(body, extra)).toEqual({ error });
  });
});
