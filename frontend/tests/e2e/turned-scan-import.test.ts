// Scans as they come, imported into the Writer in the real program: a page scanned at 600
// dpi, the same page fed upside down, and a photograph of it held sideways, each read the
// right way up.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { ENGLISH_PAGE } from "../tools/ocr-sample-texts";
import { turnedScans, type TurnedScan } from "../tools/turned-scans";
import { wordRecall } from "../tools/word-recall";
import type { FakePortal } from "./fake-portal";
import type { App } from "./harness";
import { programForFile } from "./program-for-file";
import { importThroughWriter } from "./writer-import-run";

let app: App;
let portal: FakePortal;
let scans: TurnedScan[];
let files: string;

programForFile(async (started) => {
  ({ app, portal, files } = started);
  scans = await turnedScans(ENGLISH_PAGE, files, 600, [0, 180, 90]);
}, { scratch: "quorvalex-turned-scan-import-" });

test.each([
  ["a 600 dpi scanned PDF", 0, "pdf"],
  ["an upside-down scanned PDF", 180, "pdf"],
  ["a sideways picture", 90, "png"],
])("%s imports as its text, read upright", async (_, degrees, type) => {
  const scan = scans.find((candidate) => candidate.degrees === degrees)!;
  let path = scan.png;
  if (type === "pdf") {
    path = join(files, `scan-${degrees}.pdf`);
    await writeFile(path, scan.pdf);
  }
  const outcome = await importThroughWriter(app, portal, path);
  expect("markdown" in outcome, JSON.stringify(outcome)).toBe(true);
  const markdown = (outcome as { markdown: string }).markdown;
  const text = markdown.replace(/^### Source page 1\n\n/, "").replace(/\\(.)/gu, "$1");
  expect(wordRecall(text, ENGLISH_PAGE.text), text).toBeGreaterThanOrEqual(0.9);
}, 300_000);
