// DOCX files shaped as Word writes them (runs split by spell checking and revisions, typed
// text that looks like Markdown, links and smart tags), made in the test and judged by what
// the preview shows of our Markdown against LibreOffice's text of the same file.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { docxPackage } from "../../tools/docx-package";
import { convertWithOffice } from "../../tools/office-suite";
import { literalMarkers, previewText } from "../../tools/preview-text";
import { pageForFile } from "../file-page";
import { importBytes } from "./import-in-page";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-docx-shapes-" });

const run = (text: string, properties = "") => `<w:r><w:rPr>${properties}</w:rPr><w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (content: string, properties = "") => `<w:p><w:pPr>${properties}</w:pPr>${content}</w:p>`;
const B = "<w:b/>";
const I = "<w:i/>";
const MONO = `<w:rFonts w:ascii="Consolas" w:hAnsi="Consolas"/>`;

const SHAPES = [
  para(run("Bo", B) + run("ld", B) + run(" word and ") + run("ita", I) + run("lic", I) + run(" word.")),
  para(run("Call ") + run("get", MONO) + run("Value", MONO) + run(" now.")),
  para(run("Total:", B) + run("100 units, ") + run("bold ", B) + run("then plain.")),
  para(run("See (", B) + run("note", `${B}${I}`) + run(")", B) + run("here.")),
  para(`<w:ins w:id="1" w:author="a">${run("Inse", B)}</w:ins>${run("rted", B)} text with a <w:smartTag w:element="place">${run("smart tag")}</w:smartTag>.`),
  para(`<w:hyperlink r:id="rLink">${run("Linked ", B)}${run("words", B)}</w:hyperlink>${run(" after the link.")}`),
  para(run("1. Introduction")),
  para(run("- not a bullet")),
  para(run("---")),
  para(run("&amp;copy; stays an entity name")),
  para(run("~~not struck~~ and $5 or $6 and $x$")),
  para(run("# not a heading and a_b_c")),
  para(run("Visit https://example.test/History_of_Things today.")),
  para(run("[not a link](x) and `not code` and *not italic*")),
];

test("split runs, typed markup and links show as LibreOffice reads them, with no markers of their own", async () => {
  const path = join(dir, "shapes.docx");
  writeFileSync(path, docxPackage(SHAPES.join(""), { links: { rLink: "https://example.test/page" } }));
  const [textPath] = await convertWithOffice([path], "txt:Text (encoded):UTF8", dir);
  const officeLines = readFileSync(textPath!, "utf8").replace(/^\uFEFF/, "").split(/\r?\n/);
  const result = await importBytes(page, [...readFileSync(path)], "docx");
  const markdown = result.markdown!;
  const lines = (text: string) => text.split("\n").map((line) => line.trim()).filter((line) => line !== "");
  const shown = previewText(markdown);
  expect(lines(shown.text), markdown).toEqual(lines(officeLines.join("\n")));
  expect(literalMarkers(markdown, officeLines.join("\n")), markdown).toEqual([]);
  expect(shown.strong).toEqual(["Bold", "Total", "bold", "See (note", "Inserted", "Linked words"]);
  expect(shown.emphasis).toEqual(["italic", "note"]);
  expect(shown.links).toEqual(["https://example.test/page"]);
  expect(shown.formulas).toEqual([]);
}, 300_000);
