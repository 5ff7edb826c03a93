// Scans as they come, imported into the Writer in the real program: a page scanned at 600
// dpi, the same page fed upside down, and a photograph of it held sideways, each read the
// right way up.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { ENGLISH_PAGE } from "../tools/ocr-sample-texts";
import { typesetPdfs } from "../tools/rendered-pages";
import { turnedScan } from "../tools/turned-scans";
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
])("%s imports as its text, read upright", async (_, dpi, degrees, type) => {
  const scan = turnedScan(await source(), files, dpi, degrees);
  let path = scan.png;
  if (type === "pdf") {
    path = join(files, `scan-${degrees}.pdf`);
    await writeFile(path, scan.pdf);
  }
  // A loaded machine reads a 600 dpi page slowly, not wrongly.
  const outcome = await importThroughWriter(app, portal, path, 540_000);
  expect("markdown" in outcome, JSON.stringify(outcome)).toBe(true);
  const markdown = (outcome as { markdown: string }).markdown;
  const text = markdown.replace(/^### Source page 1\n\n/, "").replace(/\\(.)/gu, "$1");
  expect(wordRecall(text, ENGLISH_PAGE.text), text).toBeGreaterThanOrEqual(0.9);
}, 600_000);
