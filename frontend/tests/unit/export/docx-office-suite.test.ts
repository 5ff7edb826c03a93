// Written DOCX files judged by LibreOffice: converted to plain text they must read as their
// source, converted to OpenDocument their formulas must be formula objects and their images
// pictures. All files go through one office-suite call per target format.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { writeDocx } from "../../../src/export/docx/docx-export";
import { archiveParts as officeArchiveParts, convertWithOffice, officeFormulas } from "../../tools/office-suite";
import { assertOfficeMathValid, assertWellFormed } from "./xml-check";
import { realPng } from "../shared/image-fixtures";

interface TextFixture {
  name: string;
  text: string;
  /** The non-empty lines of the office suite's plain text, trimmed. */
  lines: string[];
}

const textFixtures: TextFixture[] = [
  {
    name: "headings-paragraphs",
    text: "# Title\n\nFirst paragraph.\n\n## Second heading\n\nText with **bold**, *italic*, ***both*** and `code`.\n\n###### Six\n",
    lines: ["Title", "First paragraph.", "Second heading", "Text with bold, italic, both and code.", "Six"],
  },
  {
    name: "lists",
    text: "- apple\n- pear\n  1. one\n  2. two\n- plum\n\n4. four\n5. five\n",
    lines: ["• apple", "• pear", "1. one", "2. two", "• plum", "4. four", "5. five"],
  },
  {
    name: "list-empty-items",
    text: "- a\n-\n\nafter\n\n1. x\n2.\n\n- - inner\n- outer\n",
    lines: ["• a", "•", "after", "1. x", "2.", "•", "◦ inner", "• outer"],
  },
  {
    name: "list-item-blocks",
    text: "1. ```\n   code\n   ```\n2. ***\n3. $$\n   y^2\n   $$\n4. | a |\n   |---|\n   | b |\n\nafter\n",
    lines: ["1. code", "2. ────────", "3.", "4.", "a", "b", "after"],
  },
  {
    name: "table",
    text: "| Name | 名前 |\n|------|------|\n| **a** | b |\n|  | c |\n",
    lines: ["Name", "名前", "a", "b", "c"],
  },
  {
    name: "links",
    text: "See [the site](https://example.test/a?b=1&c=2) and [mail](mailto:x@example.test), or [](https://example.test/bare).\n",
    lines: ["See the site (https://example.test/a?b=1&c=2) and mail (mailto:x@example.test), or  (https://example.test/bare)."],
  },
  {
    name: "cjk",
    text: "# 标题\n\n中文段落，日本語のテキスト、한국어 문장.\n\n- 项目一\n- 項目二\n",
    lines: ["标题", "中文段落，日本語のテキスト、한국어 문장.", "• 项目一", "• 項目二"],
  },
  {
    name: "code-rules-quotes",
    text: "```js\nconst a = 1;\n\n  indented();\n```\n\n---\n\n> quoted *text*\n\nlast ~~struck~~ line\n",
    lines: ["const a = 1;", "indented();", "────────", "quoted text", "last struck line"],
  },
  {
    // As other tools write them: tables one blank line apart, display formulas whose "$$"
    // closes the TeX's last line, and quotes nested deeper than the parser's limit.
    name: "written-elsewhere",
    text:
      "| a | b |\n|---|---|\n| 1 | 2 |\n\n| c | d |\n|---|---|\n| 3 | 4 |\n\n" +
      "$$\\begin{eqnarray}\ny &=& x\n\\end{eqnarray}$$\n\n$$x^2 + y^2\n= z^2$$\n\n" +
      `${">".repeat(150)} deep words\n\nafter\n`,
    lines: ["a", "b", "1", "2", "c", "d", "3", "4", `${">".repeat(50)} deep words`, "after"],
  },
  {
    name: "breaks",
    text: "one  \ntwo\nthree\n",
    lines: ["one", "two", "three"],
  },
  {
    name: "hostile-characters",
    text: "a\u0001b\u000b<tag> & \"q\" 'p' \uffff]]>\n",
    lines: ["ab<tag> & \"q\" 'p' ]]>"],
  },
  {
    name: "images",
    text: `Before\n\n![a dot](${realPng(4, 3)})\n\n![remote](https://example.test/r.png) and ![gif](data:image/gif;base64,R0lGOD)\n`,
    lines: ["Before", "[Image: remote — https://example.test/r.png] and [Image: gif]"],
  },
  {
    name: "formula-fallback",
    text: "Kept $\\boxed{x} < 1$ here.\n\n$$\\phantom{y}$$\n\nAnd $\\nosuchcommand$.\n",
    lines: ["Kept $\\boxed{x} < 1$ here.", "$$\\phantom{y}$$", "And $\\nosuchcommand$."],
  },
  {
    name: "formula-fallback-marks",
    text: "**bold $\\boxed{x}$** and *italic $\\nosuch$*\n",
    lines: ["bold $\\boxed{x}$ and italic $\\nosuch$"],
  },
];

/**
 * TeX inputs whose Office Math the office suite must read as a formula, with the formula as
 * it then writes it in its own language (its StarMath annotation).
 */
const equations: { name: string; tex: string; formula: string }[] = [
  { name: "fraction", tex: "\\frac{a+1}{b}", formula: "{a + 1} over {b}" },
  { name: "square-root", tex: "\\sqrt{x^2+1}", formula: "sqrt {{x} ^ {2} + 1}" },
  { name: "nth-root", tex: "\\sqrt[3]{y}", formula: "nroot {3} {y}" },
  { name: "subscript", tex: "x_i", formula: "{x} rsub {i}" },
  { name: "sub-superscript", tex: "x_i^2", formula: "{x} rsub {i} rsup {2}" },
  { name: "matrix", tex: "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", formula: "( matrix {a # b ## c # d} )" },
  { name: "sum-limits", tex: "\\sum_{i=1}^{n} i^2", formula: "∑ csub {i = 1} csup {n} {i} ^ {2}" },
  { name: "stretched-parentheses", tex: "\\left(\\frac{1}{2}\\right)", formula: "( {1} over {2} )" },
  { name: "accents", tex: "\\hat{x} + \\bar{y}", formula: "widehat {x} + bar {y}" },
  { name: "text", tex: "f(x) = 1 \\text{ if } x > 0", formula: 'f ( x ) = 1 "\u00a0if\u00a0" x > 0' },
  { name: "binomial", tex: "\\binom{n}{k}", formula: "( binom {n} {k} )" },
  { name: "choose", tex: "{n \\choose k} + \\tbinom{a}{b} + \\dbinom{c}{d}", formula: "( binom {n} {k} ) + ( binom {a} {b} ) + ( binom {c} {d} )" },
  { name: "genfrac", tex: "\\genfrac{}{}{0pt}{}{a}{b} + \\genfrac{}{}{1pt}{}{c}{d}", formula: "binom {a} {b} + {c} over {d}" },
  { name: "empty-matrix", tex: "\\begin{matrix}\\end{matrix}", formula: "matrix <?>" },
  { name: "ragged-matrix", tex: "\\begin{matrix}a&b\\\\c\\end{matrix}", formula: "matrix {a # b ## c # }" },
  { name: "overline", tex: "\\overline{x} + \\underline{y} + \\bar{z}", formula: "overline {x} + underline {y} + bar {z}" },
];

let dir: string;
const written = new Map<string, { path: string; warnings: string[] }>();
let texts = new Map<string, string>();
let documents = new Map<string, string>();

async function write(name: string, text: string): Promise<string> {
  const warnings: string[] = [];
  const bytes = await writeDocx(text, warnings);
  const path = join(dir, `${name}.docx`);
  writeFileSync(path, bytes);
  written.set(name, { path, warnings });
  return path;
}

const archiveParts = (path: string) => officeArchiveParts(path, dir);

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "quorvalex-docx-"));
  const textFiles = [];
  for (const fixture of textFixtures) textFiles.push(await write(fixture.name, fixture.text));
  const mathFiles = [];
  for (const equation of equations) mathFiles.push(await write(`math-${equation.name}`, `$$\n${equation.tex}\n$$\n`));
  mathFiles.push(await write("math-inline", "Inline $\\frac{1}{x}$ and $y^2$ in text.\n"));
  const odtFiles = [...mathFiles, ...["images", "list-item-blocks", "written-elsewhere"].map((name) => written.get(name)!.path)];
  const [textPaths, odtPaths] = await Promise.all([
    convertWithOffice(textFiles, "txt:Text (encoded):UTF8", dir),
    convertWithOffice(odtFiles, "odt", dir),
  ]);
  texts = new Map(textFixtures.map((fixture, i) => [fixture.name, readFileSync(textPaths[i]!, "utf8")]));
  documents = new Map(odtFiles.map((file, i) => [file, odtPaths[i]!]));
}, 600_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe("plain text as the office suite reads it", () => {
  test.each(textFixtures)("$name", ({ name, lines }) => {
    const read = texts.get(name)!.replace(/^\uFEFF/, "").split(/\r?\n/).map((line) => line.trim()).filter(Boolean);
    expect(read).toEqual(lines);
  });

  test("a formula without an Office Math form stays as its TeX source, with one warning each", () => {
    expect(written.get("formula-fallback")!.warnings).toEqual(Array(3).fill("An unsupported equation is kept as TeX source."));
    expect(written.get("headings-paragraphs")!.warnings).toEqual([]);
  });

  test("a formula kept as TeX keeps the bold or italic around it", () => {
    const xml = archiveParts(written.get("formula-fallback-marks")!.path).get("word/document.xml")!;
    expect(xml).toContain('<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">$\\boxed{x}$</w:t></w:r>');
    expect(xml).toContain('<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">$\\nosuch$</w:t></w:r>');
  });
});

describe("packages", () => {
  test("every written package passes unzip -t, every part is well-formed XML and its Office Math keeps the schema's rules", () => {
    for (const { path } of written.values()) {
      expect(execFileSync("unzip", ["-t", path]).toString()).toContain("No errors detected");
      const parts = archiveParts(path);
      assertWellFormed([...parts].filter(([name]) => !name.startsWith("word/media/")));
      assertOfficeMathValid(parts.get("word/document.xml")!);
    }
  }, 60_000);

  test("the embedded image is a picture of the document", () => {
    const parts = archiveParts(documents.get(written.get("images")!.path)!);
    expect([...parts.keys()].filter((name) => name.startsWith("Pictures/"))).toHaveLength(1);
    expect(parts.get("content.xml")).toContain("<draw:image");
  }, 60_000);
});

describe("formulas as the office suite reads them", () => {
  /** The formula objects of a written file in document order, each as the suite's own formula text. */
  const formulas = (name: string) => officeFormulas(documents.get(written.get(name)!.path)!, dir);

  test.each(equations)("$name: $tex", ({ name, formula }) => {
    expect(formulas(`math-${name}`)).toEqual([formula]);
  }, 60_000);

  test("a display formula that opens a list item is a formula object", () => {
    expect(formulas("list-item-blocks")).toEqual(["{y} ^ {2}"]);
  }, 60_000);

  test("display formulas closed at the end of their TeX are formula objects, and two tables stay two", () => {
    expect(formulas("written-elsewhere")).toHaveLength(2);
    const content = archiveParts(documents.get(written.get("written-elsewhere")!.path)!).get("content.xml")!;
    expect(content.match(/<table:table /g)).toHaveLength(2);
  }, 60_000);

  test("inline formulas are formula objects within their paragraph", () => {
    expect(formulas("math-inline")).toEqual(["{1} over {x}", "{y} ^ {2}"]);
  }, 60_000);
});
