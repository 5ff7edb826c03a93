// Word's containers around text, made in the test: text boxes (a DrawingML shape with its VML
// fallback), content controls around runs, blocks, rows and cells, a drop cap, and a package
// whose main part is not where most are. Judged by the preview's parser, and by LibreOffice
// opening the same file.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { docxPackage } from "../../tools/docx-package";
import { PARTS_BODY, PARTS_PARAGRAPHS, PARTS_TABLE } from "../../tools/docx-word-parts";
import { convertWithOffice } from "../../tools/office-suite";
import { literalMarkers, previewMarks, previewTables, previewText } from "../../tools/preview-text";
import { pageForFile } from "../file-page";
import { importBytes } from "./import-in-page";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-docx-parts-" });

const lines = (text: string) => text.split("\n").map((line) => line.trim()).filter((line) => line !== "");

test("text boxes once after their paragraph, controls around cells, rows, runs and blocks, a drop cap and a moved main part", async () => {
  const path = join(dir, "parts.docx");
  writeFileSync(path, docxPackage(PARTS_BODY, { mainPart: "content/main-text.xml" }));
  const result = await importBytes(page, [...readFileSync(path)], "docx");
  const markdown = result.markdown!;
  expect(result.error).toBeUndefined();
  const shown = previewText(markdown);
  const tableCells = PARTS_TABLE.flat();
  expect(lines(shown.text).filter((line) => !tableCells.includes(line)), markdown).toEqual(PARTS_PARAGRAPHS);
  expect(previewTables(markdown)).toEqual([PARTS_TABLE]);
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
