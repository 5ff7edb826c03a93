// Scans as they come, imported into the Writer in the real program: a page scanned at 600
// dpi, the same page fed upside down, a photograph of it held sideways and one taken in a
// shadow, each read the right way up; and scans kept in black and white or in JPEG 2000,
// which the PDF library decodes with code of its own.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { ENGLISH_PAGE } from "../tools/ocr-sample-texts";
import { typesetPdfs } from "../tools/rendered-pages";
import { codedScan, shadowedPhoto, turnedScan } from "../tools/turned-scans";
import { wordRecall } from "../tools/word-recall";
import type { FakePortal } from "./fake-portal";
import type { App } from "./harness";
import { programForFile } from "./program-for-file";
import { importThroughWriter } from "./writer-import-run";

let app: App;
let portal: FakePortal;
let files: string;
let typeset: Promise<string[]> | undefined;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-turned-scan-import-" });

/** The page of known text, typeset by the first test within its own time limit. */
const source = async () => (await (typeset ??= typesetPdfs([ENGLISH_PAGE], files)))[0]!;

test.each([
  ["a 600 dpi scanned PDF", 600, 0, "pdf"],
  ["an upside-down scanned PDF", 300, 180, "pdf"],
  ["a sideways picture", 300, 90, "png"],
  ["a picture in a shadow", 300, 0, "photo"],
])("%s imports as its text, read upright", async (_, dpi, degrees, type) => {
  const scan = turnedScan(await source(), files, dpi, degrees);
  let path = type === "photo" ? shadowedPhoto(scan.png, files) : scan.png;
  if (type === "pdf") {
    path = join(files, `scan-${degrees}.pdf`);
    await writeFile(path, scan.pdf);
  }
  await expectPageText(path);
}, 600_000);

test.each([
  ["a black-and-white scanned PDF", "ccitt"],
  ["a JPEG 2000 scanned PDF", "jpx"],
] as const)("%s imports as its text", async (_, coding) => {
  await expectPageText(codedScan(await source(), files, 300, coding));
}, 600_000);

/** Imports the file at `path` and finds the page's words in it. */
async function expectPageText(path: string): Promise<void> {
  // A loaded machine reads a 600 dpi page slowly, not wrongly.
  const outcome = await importThroughWriter(app, portal, path, 540_000);
  expect("markdown" in outcome, JSON.stringify(outcome)).toBe(true);
  const markdown = (outcome as { markdown: string }).markdown;
  const text = markdown.replace(/^### Source page 1\n\n/, "").replace(/\\(.)/gu, "$1");
  expect(wordRecall(text, ENGLISH_PAGE.text), text).toBeGreaterThanOrEqual(0.9);
}
