// Scans as they come: a page of known text scanned at 600 dpi, upright, upside down and
// turned a quarter either way, imported as a picture and as a scanned PDF; and photographed
// in a shadow. Each is scaled into the engine's working size, turned upright and read.
import { readFileSync } from "node:fs";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";
import type { Harness } from "../harness";
import { ENGLISH_PAGE } from "../../tools/ocr-sample-texts";
import { typesetPdfs } from "../../tools/rendered-pages";
import { shadowedPhoto, turnedScan } from "../../tools/turned-scans";
import { wordRecall } from "../../tools/word-recall";

let harness: Harness;
let page: Page;
const files = new Map<string, Buffer>();

pageForFile(async (opened) => {
  ({ harness, page } = opened);
  const [source] = await typesetPdfs([ENGLISH_PAGE], opened.dir);
  for (const degrees of [0, 90, 180, 270]) {
    const scan = turnedScan(source!, opened.dir, 600, degrees);
    files.set(`scan-${degrees}.png`, readFileSync(scan.png));
    files.set(`scan-${degrees}.pdf`, scan.pdf);
  }
  for (const degrees of [0, 270]) files.set(`shadowed-${degrees}.jpg`, readFileSync(shadowedPhoto(turnedScan(source!, opened.dir, 300, degrees).png, opened.dir)));
  await page.route(`${harness.origin}/test-scans/*`, (route) => route.fulfill({ body: files.get(new URL(route.request().url()).pathname.split("/").pop()!)! }));
}, { scratch: "quorvalex-turned-scans-" });

test.each([
  [0, "png"],
  [180, "png"],
  [90, "png"],
  [270, "png"],
  [0, "pdf"],
  [180, "pdf"],
  [90, "pdf"],
  [270, "pdf"],
])("a 600 dpi page turned by %i degrees reads upright from a %s", async (degrees, type) => {
  const markdown = await imported(`scan-${degrees}.${type}`, type === "pdf" ? "pdf" : "image");
  if (type === "pdf") expect(markdown.startsWith("### Source page 1\n\n")).toBe(true);
  const text = markdown.replace(/^### Source page 1\n\n/, "").replace(/\\(.)/gu, "$1");
  expect(wordRecall(text, ENGLISH_PAGE.text), text).toBeGreaterThanOrEqual(0.9);
});

test.each([
  ["upright", 0],
  ["sideways", 270],
])("a page photographed %s, its left side in a shadow, reads as its text", async (_, degrees) => {
  const text = (await imported(`shadowed-${degrees}.jpg`, "image")).replace(/\\(.)/gu, "$1");
  expect(wordRecall(text, ENGLISH_PAGE.text), text).toBeGreaterThanOrEqual(0.9);
});

function imported(name: string, kind: "pdf" | "image"): Promise<string> {
  return page.evaluate(
    async ({ name, kind }) => {
      const { importSource } = await load("/src/import/import.ts");
      const bytes = new Uint8Array(await (await fetch(`/test-scans/${name}`)).arrayBuffer());
      return (await importSource({ name, kind, text: null, bytes, error: null }, { language: "eng" })) as string;
    },
    { name, kind },
  );
}
