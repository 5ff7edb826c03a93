// A PDF's page limit is tested as the document is laid out: a text far past the limit is
// refused after a layout of little more than the limit's pages, and one within it is written.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { PdfNode } from "../../../src/export/pdf/pdf-context";
import { pdfDocumentDefinition } from "../../../src/export/pdf/pdf-document";
import { pdfJob } from "../../../src/export/pdf/pdf-job";
import { fontedPdfMake, type PdfMake } from "../../../src/export/pdf/pdf-maker";
import { writeParts } from "../../../src/export/pdf/pdf-parts";
import { PdfWriter, type PdfLook } from "../../../src/export/pdf/pdf-writer";
import { startFontServer, type FontServer } from "./pdf-font-server";

const limit = { pages: 30, failure: "Image export supports up to 30 pages." };
let fonts: FontServer;
let pdfMake: PdfMake;
beforeAll(async () => {
  fonts = await startFontServer();
  pdfMake = await fontedPdfMake(fonts.workerAddress);
}, 120_000);
afterAll(async () => fonts?.close());

const headings = (count: number) => Array.from({ length: count }, (_, i) => `# Heading ${i + 1}\n\n`).join("");

test("5,000 headings are refused after laying out a few hundred of them", () => {
  const { document } = pdfDocumentDefinition(headings(5_000));
  const writer = new PdfWriter(pdfMake, document as unknown as PdfLook);
  let laidOut = 0;
  const layout = {
    layOut: (nodes: PdfNode[]) => {
      laidOut += nodes.length;
      return writer.layOut(nodes);
    },
    draw: writer.draw.bind(writer),
    get pageCount() {
      return writer.pageCount;
    },
  };
  expect(() => writeParts(document.content as PdfNode[], layout, { pageLimit: limit })).toThrow(new Error(limit.failure));
  // About 11 headings fill a page: 31 pages hold some 350.
  expect(laidOut).toBeLessThan(2_000);
}, 120_000);

test.each([
  [1, "fails"],
  [2, "passes"],
])("a PDF of two pages against a limit of %i page(s) %s", async (pages, outcome) => {
  const job = pdfJob({ text: headings(14), pageLimit: { ...limit, pages } }, fonts.workerAddress);
  if (outcome === "fails") await expect(job).rejects.toThrow(new Error(limit.failure));
  else expect((await job).pageCount).toBe(2);
}, 120_000);
