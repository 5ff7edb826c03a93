// Written PDFs judged by Poppler and qpdf: the PDF job runs as in its worker, fetching the
// shipped fonts over HTTP, and the files are read back for their pages, fonts, text, images
// and layout.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pdfJob } from "../../../src/export/pdf/pdf-job";
import { realPng } from "../shared/image-fixtures";
import { startFontServer, type FontServer } from "./pdf-font-server";
import { deepList, deepQuote, missingWords } from "../../tools/written-elsewhere";

let fonts: FontServer;
let dir: string;
// Renaming the fonts reads and writes 21 MB: slow on a loaded machine.
beforeAll(async () => {
  fonts = await startFontServer();
  dir = mkdtempSync(join(tmpdir(), "quorvalex-pdf-files-"));
}, 120_000);
afterAll(async () => {
  await fonts?.close();
  rmSync(dir, { recursive: true, force: true });
});

let written = 0;
async function writePdf(text: string, paper = "A4"): Promise<{ path: string; pageCount: number; warnings: string[] }> {
  const result = await pdfJob({ text, paper }, fonts.workerAddress);
  const path = join(dir, `file-${++written}.pdf`);
  writeFileSync(path, result.bytes);
  execFileSync("qpdf", ["--check", path]);
  return { path, pageCount: result.pageCount!, warnings: result.warnings };
}

const run = (tool: string, ...args: string[]) => execFileSync(tool, args).toString();

/** The text of each page, as non-empty trimmed lines. */
function pages(path: string): string[][] {
  return run("pdftotext", path, "-").split("\f").slice(0, -1).map((page) => page.split("\n").map((line) => line.trim()).filter(Boolean));
}

// The page-number footer, whose narrow spaces the extractor drops.
const FOOTER = /^\d+ ?\/ ?\d+$/;

describe("pages and fonts", () => {
  test.each([
    ["A4", "595.28 x 841.89"],
    ["LETTER", "612 x 792"],
  ])("%s pages have their size in points and the two faces embedded as subsets", async (paper, size) => {
    const { path, pageCount } = await writePdf("# Title\n\nbody 中文", paper);
    const info = run("pdfinfo", path);
    expect(info).toMatch(new RegExp(`Page size:\\s+${size} pts`));
    expect(info).toMatch(/Pages:\s+1\n/);
    expect(info).toMatch(/Title:\s+Quorvalex document\n/);
    expect(pageCount).toBe(1);
    const rows = run("pdffonts", path).trim().split("\n").slice(2).map((row) => row.split(/\s+/));
    expect(rows.map((row) => row[0]!.replace(/^[A-Z]{6}\+/, "")).sort()).toEqual(["QuorvalexPDFSans-Bold", "QuorvalexPDFSans-Regular"]);
    // Every font is a subset (tag + name), embedded, with a Unicode map.
    for (const row of rows) {
      expect(row[0]).toMatch(/^[A-Z]{6}\+/);
      expect(row.slice(-5, -2)).toEqual(["yes", "yes", "yes"]);
    }
  });

  test("an empty text is one page with the footer 1 / 1", async () => {
    const { path, pageCount } = await writePdf("");
    expect(pageCount).toBe(1);
    expect(pages(path)).toEqual([["1/1"]]);
  });

  test("a list or paragraphs that just fill the first page leave no second page holding only its footer", async () => {
    for (let items = 19; items <= 24; items++) {
      const list = Array.from({ length: items }, (_, i) => `- item ${i + 1}`).join("\n");
      for (const text of [`# Report\n\n${list}`, `# Report\n\n${list.replaceAll("- ", "").replaceAll("\n", "\n\n")}`]) {
        const { path } = await writePdf(text);
        expect(pages(path).filter((lines) => lines.every((line) => FOOTER.test(line))), `${items} items`).toEqual([]);
      }
    }
  }, 240_000);

  test("a missing font fails the job with its sentence", async () => {
    await expect(pdfJob({ text: "x" }, fonts.missingAddress)).rejects.toThrow("The bundled PDF font could not be loaded.");
  });
});

describe("text read back", () => {
  const long = "x".repeat(200);
  test.each([
    ["English", "# Report\n\nPlain **bold** text and a [link](https://e.test/x).", ["Report", "Plain bold text and a link (https://e.test/x)."]],
    ["Chinese", "# 标题\n\n中文段落，包含标点。第二句。", ["标题", "中文段落，包含标点。第二句。"]],
    ["a table", "| Name | 数量 |\n|---|--:|\n| Apple | 3 |", ["Name", "数量", "Apple", "3"]],
    ["a list", "- one\n- two\n\n3. three", ["one", "two", "3. three"]],
    ["a formula", "Before\n\n$$\\frac{a}{b}$$\n\nAfter $x$ here", ["Before", "After", "here"]],
    ["an image", `![Chart](${realPng(30, 20)} "PDF figure 2x")\n\n![Plan](plan.png)`, ["[Image: Plan — plan.png]"]],
    ["a long word and code", `${long}\n\n\`\`\`\nlet a = 1;\n\`\`\``, [long, "let a = 1;"]],
  ])("%s", async (_case, text, lines) => {
    const { path } = await writePdf(text);
    const [page] = pages(path);
    expect(page!.at(-1)).toMatch(FOOTER);
    // A long word broken over lines comes back as itself, with nothing between its parts.
    const body = page!.slice(0, -1).join("\n").replace(new RegExp(`(?<=x)\\n(?=x)`, "g"), "");
    expect(body.split("\n")).toEqual(lines);
    expect(body).not.toMatch(/[\u200b\u00ad]/);
  });

  test("quotes and lists nested far deeper than the page is wide keep every word", async () => {
    const deep = `${deepQuote(150, "quote")}\n\n${deepList(70, "item")}\n\nclosing paragraph`;
    const { path } = await writePdf(deep);
    expect(missingWords(deep, pages(path).flat().join("\n"))).toEqual([]);
  });
});

describe("layout read back", () => {
  test("a figure is placed at its scale: 2 pixels to the point", async () => {
    const { path } = await writePdf(`![Chart](${realPng(300, 150)} "PDF figure 2x")\n\n![Plain](${realPng(300, 150)})`);
    const rows = run("pdfimages", "-list", path).trim().split("\n").slice(2).map((row) => row.trim().split(/\s+/));
    // Columns 13 and 14 are the image's pixels per inch across and down.
    expect(rows.map((row) => [row[3], row[4], row[12], row[13]])).toEqual([
      ["300", "150", "144", "144"],
      ["300", "150", "108", "108"],
    ]);
  });

  test("a heading never ends a page, and every page carries its number of the count", async () => {
    const sections = Array.from({ length: 60 }, (_, i) => `## Heading ${i}\n\n${"word ".repeat(10 + ((i * 37) % 90))}`);
    const { path, pageCount } = await writePdf(sections.join("\n\n"));
    const read = pages(path);
    expect(read.length).toBe(pageCount);
    expect(pageCount).toBeGreaterThan(3);
    read.forEach((page, i) => {
      expect(page.at(-1)!.replace(/ /g, "")).toBe(`${i + 1}/${pageCount}`);
      expect(page.at(-2)).not.toMatch(/^Heading \d+$/);
    });
  });

  test("a document of hundreds of pages, drawn a stretch at a time: every paragraph once and in order, every page numbered of the count, none empty", async () => {
    const paragraphs = Array.from({ length: 5_000 }, (_, i) => (i % 40 === 0 ? `## Section ${i}` : `Paragraph ${i} ${"word ".repeat(i % 15)}`.trim()));
    const { path, pageCount } = await writePdf(paragraphs.join("\n\n"));
    expect(run("pdfinfo", path)).toMatch(new RegExp(`Pages:\\s+${pageCount}\n`));
    // Longer than one stretch's layout (120 pages).
    expect(pageCount).toBeGreaterThan(200);
    const read = pages(path);
    expect(read.length).toBe(pageCount);
    read.forEach((page, i) => {
      expect(page.at(-1)!.replace(/ /g, "")).toBe(`${i + 1}/${pageCount}`);
      expect(page.length).toBeGreaterThan(1);
    });
    const numbers = read.flat().flatMap((line) => [.../^(?:Paragraph|Section) (\d+)/.exec(line) ?? []].slice(1)).map(Number);
    expect(numbers).toEqual(paragraphs.map((_, i) => i));
  }, 240_000);

  test("a formula written hundreds of times is drawn once, as a form each use places", async () => {
    const { path, pageCount } = await writePdf(Array.from({ length: 400 }, (_, i) => `Energy $E = mc^2$ and $a_${i % 2}$ here.`).join("\n\n"));
    const objects = execFileSync("qpdf", ["--qdf", "--object-streams=disable", path, "-"]).toString("latin1");
    // One form for each formula beside each page's footer.
    expect(objects.match(/\/Subtype \/Form/g)!.length).toBe(pageCount + 3);
    // Each use draws ink: the first page holds as many formulas as its lines.
    expect(pages(path)[0]!.filter((line) => line === "Energy").length).toBeGreaterThan(5);
  }, 120_000);

  test("formulas whose glyphs lie in font ranges loaded when first needed are drawn, in headings, cells and paragraphs", async () => {
    const text = "# Sets $\\mathbb{R}$\n\n| $\\mathcal{L}$ | x |\n|---|---|\n| $\\text{Ж}$ | y |\n\nAnd $\\mathfrak{g}$ here.\n\n$$\\mathbb{C}\\text{é}$$";
    const { path, pageCount, warnings } = await writePdf(text);
    expect(warnings.join(" ")).not.toContain("kept as TeX");
    const objects = execFileSync("qpdf", ["--qdf", "--object-streams=disable", path, "-"]).toString("latin1");
    expect([pageCount, objects.match(/\/Subtype \/Form/g)!.length]).toEqual([1, 1 + 5]);
    expect(pages(path)[0]!.join(" ")).not.toMatch(/math|text\{/);
  }, 120_000);

  test("a table's columns, padding and rules stay inside the margins", async () => {
    const row = (text: string) => `|${` ${text} |`.repeat(2)}`;
    const { path } = await writePdf([row("a"), "|---".repeat(2) + "|", row("word ".repeat(80))].join("\n"));
    // The page at one pixel per point, as a grey image: no ink in the right margin.
    const image = execFileSync("pdftoppm", ["-r", "72", "-gray", "-singlefile", path]);
    const header = image.toString("latin1", 0, 20).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/)!;
    const [width, height] = [Number(header[1]), Number(header[2])];
    const pixels = image.subarray(header[0].length);
    const inked = (x: number) => Array.from({ length: height }, (_, y) => pixels[y * width + x]!).some((grey) => grey < 200);
    const inkedColumns = Array.from({ length: width }, (_, x) => x).filter(inked);
    // The table's left and right rules, on the edges of the margins.
    expect(inkedColumns[0]).toBe(48);
    expect(inkedColumns.at(-1)).toBeGreaterThanOrEqual(width - 52);
    expect(inkedColumns.at(-1)).toBeLessThanOrEqual(width - 49);
  });
});
