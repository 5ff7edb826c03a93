import { describe, expect, test } from "vitest";
import { buildDocxEntries } from "../../../src/export/docx/create-docx";
import { pngUrl } from "../shared/image-fixtures";
import { assertWellFormed } from "./xml-check";

const documentOf = (text: string, equation?: (tex: string, display: boolean) => string) =>
  buildDocxEntries(text, equation).get("word/document.xml")!;

/** The paragraphs and tables of the body, without the section properties. */
const bodyOf = (text: string, equation?: (tex: string, display: boolean) => string) =>
  /<w:body>(.*)<w:sectPr>/s.exec(documentOf(text, equation))![1]!;

/** The list of `element` occurrences in `xml`, each with its attributes. */
const all = (xml: string, element: string) => xml.match(new RegExp(`<${element}[ />][^>]*>?`, "g")) ?? [];

describe("package parts", () => {
  test("a text without lists or images gives the five parts in order", () => {
    const entries = buildDocxEntries("# Title\n\nText.");
    expect([...entries.keys()]).toEqual([
      "[Content_Types].xml",
      "_rels/.rels",
      "word/_rels/document.xml.rels",
      "word/styles.xml",
      "word/document.xml",
    ]);
    expect(entries.get("[Content_Types].xml")).not.toContain("numbering");
    expect(entries.get("[Content_Types].xml")).not.toContain("image/png");
  });

  test("lists add the numbering part, its override and relationship; images their defaults, relationships and media", () => {
    const entries = buildDocxEntries(`- item\n\n![one](${pngUrl(10, 10)})\n\n![two](${pngUrl(20, 10)})\n`);
    expect([...entries.keys()].slice(5)).toEqual(["word/numbering.xml", "word/media/image1.png", "word/media/image2.png"]);
    const types = entries.get("[Content_Types].xml")!;
    expect(types).toContain('<Override PartName="/word/numbering.xml"');
    expect(types).toContain('<Default Extension="png" ContentType="image/png"/><Default Extension="jpeg" ContentType="image/jpeg"/>');
    const relationships = entries.get("word/_rels/document.xml.rels")!;
    expect(all(relationships, "Relationship").map((r) => /Id="([^"]+)"/.exec(r)![1])).toEqual(["rId1", "numbering", "image1", "image2"]);
    expect(relationships).toContain('Target="media/image2.png"');
    expect(entries.get("word/media/image1.png")).toBe(`base64:${pngUrl(10, 10).split(",")[1]}`);
  });

  test("every XML part is well-formed, also with hostile text", () => {
    const text = `# A <b> & "c" 'd'\n\n- [x](https://e.test/?a=1&b="2") \u0001\u000b\uffff\n\n| h | \u0007 |\n|---|---|\n| <td> | |\n\n![a "quote" & <tag>](${pngUrl(4, 4)})\n`;
    const entries = buildDocxEntries(text, () => "<m:oMath xmlns:m=\"urn:m\"/>");
    assertWellFormed([...entries].filter(([name]) => !name.startsWith("word/media/")));
  });

  test("the section is A4 with one-inch margins and the header, footer and gutter that the schema requires", () => {
    expect(documentOf("")).toContain(
      '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>',
    );
  });

  test("six heading styles of shrinking size and the inline-code character style", () => {
    const styles = buildDocxEntries("").get("word/styles.xml")!;
    expect(all(styles, "w:style").map((s) => /w:styleId="([^"]+)"/.exec(s)![1])).toEqual([
      "Normal", "Heading1", "Heading2", "Heading3", "Heading4", "Heading5", "Heading6", "QuorvalexInlineCode",
    ]);
    expect(all(styles, "w:sz").map((s) => /w:val="(\d+)"/.exec(s)![1])).toEqual(["40", "37", "34", "31", "28", "25"]);
    expect(styles).toContain('<w:name w:val="heading 3"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="2"/></w:pPr>');
  });
});

describe("text and runs", () => {
  test("run properties come in the schema's order: style, fonts, bold, italic", () => {
    const xml = documentOf("***`code`***");
    expect(xml).toContain(
      '<w:rPr><w:rStyle w:val="QuorvalexInlineCode"/><w:rFonts w:ascii="Consolas" w:hAnsi="Consolas"/><w:b/><w:i/></w:rPr><w:t xml:space="preserve">code</w:t>',
    );
  });

  test("C0 and C1 control characters and U+FFFE/U+FFFF are removed; tab stays; markup characters are escaped", () => {
    const xml = documentOf("a\u0001\u0008\u007f\u0085b\u000b\u000c\u001f\ufffe\uffffc\td <&> \"q\" 'p'");
    expect(xml).toContain('<w:t xml:space="preserve">abc\td &lt;&amp;&gt; &quot;q&quot; \'p\'</w:t>');
  });

  test("a link keeps its text and adds its address in parentheses, with the marks it carries", () => {
    const xml = documentOf("**[site](https://e.test/a)** and [](https://e.test/b) [anchor]()");
    expect(xml).toContain('<w:rPr><w:b/></w:rPr><w:t xml:space="preserve"> (https://e.test/a)</w:t>');
    expect(xml).toContain(" (https://e.test/b)");
    expect(xml).not.toContain("()");
    expect(xml).not.toContain("w:hyperlink");
  });

  test("soft and hard breaks are line breaks; a thematic break is a rule of eight box lines", () => {
    const xml = documentOf("one  \ntwo\nthree\n\n---\n");
    expect(all(xml, "w:br")).toHaveLength(2);
    expect(xml).toContain(`<w:t xml:space="preserve">${"─".repeat(8)}</w:t>`);
  });

  test("each code line is its own paragraph in the code font without the character style; an empty line is an empty run", () => {
    const xml = documentOf("```\nfirst\n\nthird\n```\n\n    indented\n");
    const paragraphs = all(xml, "w:p");
    expect(paragraphs).toHaveLength(4);
    expect(xml).toContain('<w:p><w:pPr/><w:r><w:rPr><w:rFonts w:ascii="Consolas" w:hAnsi="Consolas"/></w:rPr><w:t xml:space="preserve"></w:t></w:r></w:p>');
    expect(xml).not.toContain("QuorvalexInlineCode");
    expect(xml).toContain(">indented<");
  });

  test("headings get their style; block quotes and struck text keep only their text", () => {
    const xml = documentOf("### Three\n\n> quoted ~~struck~~\n");
    expect(xml).toContain('<w:pPr><w:pStyle w:val="Heading3"/></w:pPr><w:r><w:rPr/><w:t xml:space="preserve">Three</w:t>');
    expect(xml).toContain(">quoted <");
    expect(xml).toContain(">struck<");
  });
});

describe("lists", () => {
  const numbering = (text: string) => buildDocxEntries(text).get("word/numbering.xml")!;

  test("a bullet list nested in an ordered list: two definitions, the inner one level deeper and indented further", () => {
    const text = "1. first\n\n   more of the first\n   - inner\n2. second\n";
    const xml = numbering(text);
    expect(xml).toContain(
      '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/>' +
        '<w:pPr><w:tabs><w:tab w:val="num" w:pos="720"/></w:tabs><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>',
    );
    expect(xml).toContain('<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="•"/><w:pPr><w:tabs><w:tab w:val="num" w:pos="1440"/>');
    expect(xml).toMatch(/<\/w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"\/><\/w:num><w:num w:numId="2">/);
    const body = documentOf(text);
    expect(all(body, "w:numPr")).toHaveLength(3);
    expect(body).toContain('<w:numPr><w:ilvl w:val="1"/><w:numId w:val="2"/></w:numPr></w:pPr><w:r><w:rPr/><w:t xml:space="preserve">inner');
    expect(body).toContain('<w:p><w:pPr/><w:r><w:rPr/><w:t xml:space="preserve">more of the first');
  });

  test.each([
    ["an empty last item", "- a\n-\n\nafter\n", 2],
    ["an item opening with a code block", "- ```\n  x\n  y\n  ```\n\nafter\n", 1],
    ["an item opening with a rule", "- ***\n\nafter\n", 1],
    ["an item opening with a display formula", "- $$\n  x\n  $$\n\nafter\n", 1],
    ["an item opening with a table", "- | a |\n  |---|\n  | b |\n\nafter\n", 1],
    ["an item opening with a list", "1. - a\n2. b\n\nafter\n", 3],
  ])("%s: each item's first paragraph numbered, the paragraph after the list not", (_name, text, numbered) => {
    const xml = bodyOf(text, (tex) => `<m:oMath>${tex}</m:oMath>`);
    expect(all(xml, "w:numPr")).toHaveLength(numbered);
    expect(xml.endsWith('<w:p><w:pPr/><w:r><w:rPr/><w:t xml:space="preserve">after</w:t></w:r></w:p>')).toBe(true);
  });

  test("an empty item keeps its number as an empty numbered paragraph; a table in an item stays unnumbered", () => {
    expect(documentOf("1. x\n2.\n")).toContain('<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr></w:p>');
    const table = bodyOf("- | a |\n  |---|\n  | b |\n");
    expect(table).toMatch(/^<w:p><w:pPr><w:numPr>[^]*?<\/w:numPr><\/w:pPr><\/w:p><w:tbl>/);
    expect(table.slice(table.indexOf("<w:tbl>"))).not.toContain("w:numPr");
  });

  test.each([
    ["4. a\n5. b\n", "4"],
    ["1. a\n", "1"],
    ["0. a\n", "1"],
  ])("an ordered list written %j starts at %s", (text, start) => {
    expect(numbering(text)).toContain(`<w:start w:val="${start}"/>`);
  });

  const nested = (depth: number) => Array.from({ length: depth }, (_, i) => `${"  ".repeat(i)}- level ${i + 1}`).join("\n");

  test("nine nested lists are written; a tenth fails with its sentence", () => {
    expect(all(numbering(nested(9)), "w:abstractNum")).toHaveLength(9);
    expect(() => buildDocxEntries(nested(10))).toThrow(new Error("DOCX export supports up to 9 nested list levels."));
  });
});

describe("tables", () => {
  test("borders, an auto width and a grid of equal columns; a bold header and an empty cell holding one paragraph", () => {
    const xml = documentOf("| a | b | c |\n|---|---|---|\n| 1 |   | 3 |\n");
    expect(xml).toContain(
      '<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/>' +
        '<w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/><w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/>' +
        '</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="3008"/><w:gridCol w:w="3008"/><w:gridCol w:w="3008"/></w:tblGrid><w:tr>',
    );
    expect(xml).toContain('<w:tc><w:p><w:pPr/><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">a</w:t></w:r></w:p></w:tc>');
    expect(xml).toContain('<w:tc><w:p><w:pPr/></w:p></w:tc>');
    expect(xml).toContain('<w:rPr/><w:t xml:space="preserve">1</w:t>');
  });
});

describe("images", () => {
  const drawing = (text: string) => /<wp:extent cx="(\d+)" cy="(\d+)"\/>/.exec(documentOf(text))?.slice(1).map(Number);

  test.each([
    [1200, 900, [5_715_000, 4_286_250]],
    [100, 100, [952_500, 952_500]],
    [300, 1440, [1_428_750, 6_858_000]],
  ])("a %i by %i PNG is fitted into 600 by 720 pixels, never enlarged", (width, height, extent) => {
    expect(drawing(`![x](${pngUrl(width, height)})`)).toEqual(extent);
  });

  test("the drawing names its picture and relationship by number and carries the escaped label", () => {
    const xml = documentOf(`![first](${pngUrl(2, 2)}) ![a "b" & c](${pngUrl(2, 2)})`);
    expect(xml).toContain('<wp:docPr id="2" name="Image 2" descr="a &quot;b&quot; &amp; c"/>');
    expect(xml).toContain('<pic:cNvPr id="2" name="Image 2"/>');
    expect(xml).toContain('r:embed="image2"');
  });

  test("a remote image and a GIF become captions; a rejected embedded image fails the export", () => {
    const xml = documentOf("![remote](https://e.test/a.png) ![gif](data:image/gif;base64,R0lGOD) ![rel](pics/a.png)");
    expect(xml).toContain("[Image: remote — https://e.test/a.png]");
    expect(xml).toContain("[Image: gif]");
    expect(xml).toContain("[Image: rel — pics/a.png]");
    expect(() => buildDocxEntries(`![bad](data:image/jpeg;base64,${pngUrl(2, 2).split(",")[1]})`)).toThrow(
      new Error("The embedded image type does not match its contents."),
    );
  });
});

describe("formulas", () => {
  test("without a callback dollar signs are text; with one, display formulas fill a paragraph and inline ones join the runs", () => {
    const text = "$$\nx\n$$\n\nSee $y$ here.";
    expect(documentOf(text)).toContain(">$$");
    const calls: [string, boolean][] = [];
    const xml = documentOf(text, (tex, display) => {
      calls.push([tex, display]);
      return `<m:oMath>${tex}</m:oMath>`;
    });
    expect(calls).toEqual([["x", true], ["y", false]]);
    expect(xml).toContain("<w:p><w:pPr/><m:oMath>x</m:oMath></w:p>");
    expect(xml).toContain('See </w:t></w:r><m:oMath>y</m:oMath><w:r><w:rPr/><w:t xml:space="preserve"> here.');
  });

  test("a failing callback fails the build", () => {
    expect(() =>
      buildDocxEntries("$x$", () => {
        throw new Error("no");
      }),
    ).toThrow("no");
  });
});
