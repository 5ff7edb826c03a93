import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { flateStream, onePagePdf, pdfString } from "../../tools/pdf-bytes";
import { FIXTURE_TIMEOUT_MS, chromiumPdf, emptyPagesPdf, encryptedPdf, officePdfs, pageTreeLoopPdf, patternPng, wordF1 } from "./pdf-fixtures";

let harness: Harness;
let page: Page;
let pdfs: Awaited<ReturnType<typeof officePdfs>>;
let filledBorders: { tagged: Buffer; untagged: Buffer };

const cell = (text: string) => `<td style="border: 1px solid #000; padding: 4px">${text}</td>`;
const filledBordersPage = `<html><body style="font: 12pt sans-serif"><h1>Filled Borders</h1><table style="border-collapse: collapse">
<tr>${["Item", "Count", "Note"].map(cell).join("")}</tr><tr>${["Pens", "12", "blue ink"].map(cell).join("")}</tr><tr>${["Cups", "4", "white"].map(cell).join("")}</tr>
</table></body></html>`;

const vocabulary = "alpha beta gamma delta river mountain valley ocean forest desert island harbor castle bridge tower garden meadow".split(" ");
/** Prose that cannot be read in the wrong order and still match: a fixed walk through the words. */
function prose(seed: number, count: number): string {
  const words: string[] = [];
  for (let i = 0, x = seed; i < count; i++, x = (x * 1103515245 + 12345) % 2147483648) words.push(vocabulary[x % vocabulary.length]!);
  return words.join(" ") + ".";
}
const columnParagraphs = Array.from({ length: 6 }, (_, i) => prose(i + 7, 60));
const columnSource = ["Two Column Study", ...columnParagraphs].join("\n");
const columnsDocument = `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="Columns" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.8cm"/></style:section-properties></style:style></office:automatic-styles>
<office:body><office:text><text:h text:outline-level="1">Two Column Study</text:h><text:section text:style-name="Columns" text:name="Body">
${columnParagraphs.map((p) => `<text:p>${p}</text:p>`).join("\n")}
</text:section></office:text></office:body></office:document>`;

const reportSource = [
  "Quarterly Report",
  "This report lists the quarterly results of the northern branch offices.",
  "Region Sales Growth",
  "North 1200 4%",
  "South 900 2%",
  "East 1500 7%",
  "Actions",
  "Open two new offices",
  "Hire more staff",
  "1. First numbered step",
  "2. Second numbered step",
  "Closing paragraph with some more words to read.",
].join("\n");
const reportDocument = `<html><body><h1>Quarterly Report</h1><p>This report lists the quarterly results of the northern branch offices.</p>
<table border="1" cellspacing="0" cellpadding="4"><tr><th>Region</th><th>Sales</th><th>Growth</th></tr>
<tr><td>North</td><td>1200</td><td>4%</td></tr><tr><td>South</td><td>900</td><td>2%</td></tr><tr><td>East</td><td>1500</td><td>7%</td></tr></table>
<h2>Actions</h2><ul><li>Open two new offices</li><li>Hire more staff</li></ul><ol><li>First numbered step</li><li>Second numbered step</li></ol>
<p>Closing paragraph with some more words to read. <a href="https://example.test/a b">a link</a></p></body></html>`;

// A 200 × 160 pixel picture placed at 100 × 80 points (2 pixels a point, more than the rendering's
// 1.75) and at 350 × 280 points (0.571 pixels a point: stored at its own resolution).
const picture = `data:image/png;base64,${patternPng(200, 160).toString("base64")}`;
const figuresDocument = `<html><body><p>A small picture follows here.</p><p><img src="${picture}" width="133" height="107"></p>
<p>A large picture follows here.</p><p><img src="${picture}" width="467" height="373"></p></body></html>`;

beforeAll(async () => {
  [harness, pdfs] = await Promise.all([
    startHarness(),
    officePdfs({ "columns.fodt": columnsDocument, "report.html": reportDocument, "figures.html": figuresDocument }),
  ]);
  const [tagged, untagged] = await Promise.all([true, false].map((tags) => chromiumPdf(harness.browser, filledBordersPage, tags)));
  filledBorders = { tagged: tagged!, untagged: untagged! };
  page = await harness.open();
}, FIXTURE_TIMEOUT_MS);
afterAll(async () => {
  await harness?.close();
});

/**
 * importSource of a PDF in the page: the Markdown and the notice, or the failure, and how many
 * times (on success) a page's drawing operations were asked of the PDF library's worker.
 * `abortAt` cancels the import at the first progress text that starts with it.
 */
function importPdf(bytes: Buffer, abortAt?: string): Promise<{ markdown?: string; notice?: string; failure?: string; operationFetches?: number }> {
  return page.evaluate(
    async ({ base64, abortAt }) => {
      const { importSource } = await load("/src/import/import.ts");
      const counter = globalThis as { operationFetches?: number };
      if (counter.operationFetches === undefined) {
        const post = Worker.prototype.postMessage as (this: Worker, ...args: unknown[]) => void;
        Worker.prototype.postMessage = function (this: Worker, ...args: unknown[]) {
          if ((args[0] as { action?: string } | null)?.action === "GetOperatorList") counter.operationFetches!++;
          post.apply(this, args);
        };
      }
      counter.operationFetches = 0;
      const bytes = [...Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))];
      const controller = new AbortController();
      let notice: string | undefined;
      const progress = (text: string) => {
        if (abortAt !== undefined && text.startsWith(abortAt)) controller.abort();
      };
      try {
        const source = { name: "f.pdf", kind: "pdf", text: null, bytes, error: null };
        const markdown = await importSource(source, { signal: controller.signal, progress, notice: (text: string) => (notice = text) });
        return { markdown, notice, operationFetches: counter.operationFetches };
      } catch (failure) {
        return { failure: (failure as Error).message };
      }
    },
    { base64: bytes.toString("base64"), abortAt },
  );
}

describe("PDF import of documents printed by LibreOffice", () => {
  test("reads two columns one after the other, at least as well as pdftotext -layout", async () => {
    const { bytes, layoutText } = pdfs["columns.fodt"]!;
    const { markdown } = await importPdf(bytes);
    expect(markdown).toMatch(/^### Source page 1\n\n## Two Column Study\n\n/);
    for (const paragraph of columnParagraphs) expect(markdown).toContain(paragraph);
    const ours = wordF1(markdown!.replace(/^### Source page \d+$/gm, ""), columnSource);
    const yardstick = wordF1(layoutText, columnSource);
    expect(ours.words).toBeGreaterThanOrEqual(yardstick.words);
    expect(ours.pairs).toBeGreaterThanOrEqual(yardstick.pairs);
    expect(ours.pairs).toBeGreaterThan(0.97);
  });

  test("keeps headings, the ruled table, list items and the link", async () => {
    const { bytes, layoutText } = pdfs["report.html"]!;
    const { markdown, notice } = await importPdf(bytes);
    expect(markdown).toContain("# Quarterly Report\n\nThis report lists");
    expect(markdown).toContain("| Region | Sales | Growth |\n| --- | --- | --- |\n| North | 1200 | 4% |\n| South | 900 | 2% |\n| East | 1500 | 7% |");
    expect(markdown).toContain("## Actions\n\n• Open two new offices\n\n• Hire more staff\n\n1\\. First numbered step");
    // The link goes on its words, its address with the space encoded.
    expect(markdown).toMatch(/Closing paragraph with some more words to read\. (?:a )?\[(?:a )?link\]\(https:\/\/example\.test\/a%20b\)/);
    expect(markdown).not.toContain("Source links:");
    expect(notice).toBe(
      "Imported 1 source pages, 1 tables, 0 figures and 1 links. Review table cells and reading order. Source page references use the original numbering; figure text remains in images.",
    );
    const text = markdown!.replace(/^### Source page \d+$|\| --- .*$/gm, "").replace(/\]\([^)]*\)/g, "]");
    expect(wordF1(text, reportSource).pairs).toBeGreaterThanOrEqual(wordF1(layoutText, reportSource).pairs);
  });
});

describe("drawn rules as the pinned PDF library reports them", () => {
  test("stroked table borders come out of the operator list as rules at their places", async () => {
    type Rule = [kind: string, x: number, y: number, width: number, height: number];
    const rules: { version: string; boxes: Rule[] } = await page.evaluate(async (base64) => {
      const pdfModule = await load("/src/shared/pdf/index.ts");
      const library = await pdfModule.pdfLibrary();
      const { pdf, release } = await pdfModule.loadPdf(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      const first = await pdf.getPage(1);
      const viewport = first.getViewport({ scale: 1 });
      const boxes = pdfModule.graphicsBoxes(await first.getOperatorList(), library.OPS, viewport.transform);
      await release();
      const round = (n: number) => Math.round(n);
      return {
        version: library.version as string,
        boxes: boxes.map((b: any) => [b.kind, round(b.x), round(b.y), round(b.width), round(b.height)] as [string, number, number, number, number]),
      };
    }, pdfs["report.html"]!.bytes.toString("base64"));
    expect(rules.version).toBe("6.4.299");
    const horizontal = rules.boxes.filter(([, , , width, height]) => height === 0 && width > 100);
    const vertical = rules.boxes.filter(([, , , width, height]) => width === 0 && height > 50);
    expect(rules.boxes.every(([kind]) => kind === "path")).toBe(true);
    expect(horizontal).toHaveLength(5);
    expect(vertical).toHaveLength(4);
    expect(new Set(vertical.map(([, , y, , height]) => `${y}+${height}`)).size).toBe(1);
  });

  // Untagged, the library gives "Count Note" and "Cups 4" as single text items across the borders.
  test.for(["tagged", "untagged"] as const)("a table whose borders are filled rectangles is found too, %s", async (printed) => {
    const { markdown } = await importPdf(filledBorders[printed]);
    expect(markdown).toContain("# Filled Borders");
    expect(markdown).toContain("| Item | Count | Note |\n| --- | --- | --- |\n| Pens | 12 | blue ink |\n| Cups | 4 | white |");
  });
});

describe("figures", () => {
  test("are cut from the page and stored no finer than their own pixels, with that scale in the title", async () => {
    const { markdown, notice } = await importPdf(pdfs["figures.html"]!.bytes);
    const titles = [...markdown!.matchAll(/!\[Figure from source page 1\]\(data:image\/(?:png|jpeg);base64,[^ )]+ "PDF figure ([\d.]+)x"\)/g)].map((m) => m[1]);
    expect(titles).toEqual(["1.750", "0.571"]);
    expect(notice).toContain("2 figures");
  });

  // A row of icons, a logo strip or a scan's tiles: the same picture placed again and again,
  // which the library hands over grouped in one operation.
  test("a picture drawn again and again is a figure at each place", async () => {
    const pixels = Buffer.from(Array.from({ length: 24 * 24 * 3 }, (_, i) => (i * 37) % 256));
    const icon = flateStream(pixels, "/Type /XObject /Subtype /Image /Width 24 /Height 24 /ColorSpace /DeviceRGB /BitsPerComponent 8");
    const row = [0, 1, 2, 3].map((k) => `q 60 0 0 60 ${72 + k * 120} 600 cm /Im1 Do Q`).join("\n");
    const text = (y: number, words: string) => `BT /F1 12 Tf 72 ${y} Td ${pdfString(words)} Tj ET`;
    const { markdown, notice } = await importPdf(onePagePdf(`${text(700, "Four icons in a row follow.")}\n${row}\n${text(500, "The row ends here.")}`, [icon]));
    expect(notice).toContain("4 figures");
    expect(markdown!.match(/!\[Figure from source page 1\]/g)).toHaveLength(4);
    expect(markdown).toContain("The row ends here.");
  });

  // The one message that carries a page's operations can take the page a long pause (a
  // contents line of a million dots): the counting pass, the graphics and the figures' rendering share it.
  test("each page's drawing operations are fetched from the library once", async () => {
    for (const name of ["report.html", "figures.html"]) {
      const { operationFetches, notice } = await importPdf(pdfs[name]!.bytes);
      expect({ name, operationFetches }).toEqual({ name, operationFetches: Number(/Imported (\d+) source pages/.exec(notice!)![1]) });
    }
  });

  test("a figure too large to embed is stored smaller rather than failing the import", async () => {
    const result = await page.evaluate(async () => {
      const { figureMarkdown } = await load("/src/import/pdf/figure-markdown.ts");
      // Noise does not compress: at 1.75 pixels a point this crop would far exceed the embedding limit.
      const canvas = document.createElement("canvas");
      [canvas.width, canvas.height] = [2_000, 2_600];
      const context = canvas.getContext("2d")!;
      const image = context.createImageData(canvas.width, canvas.height);
      let seed = 7;
      for (let i = 0; i < image.data.length; i++) image.data[i] = i % 4 === 3 ? 255 : (seed = (seed * 1103515245 + 12345) % 2147483648) & 255;
      context.putImageData(image, 0, 0);
      const markdown: string = await figureMarkdown(canvas, { x: 10, y: 10, width: 1_100, height: 1_400, figure: true }, 1.75, 3);
      const base64 = markdown.slice(markdown.indexOf(",") + 1, markdown.indexOf(" "));
      return { length: base64.length, title: /"PDF figure ([\d.]+)x"\)$/.exec(markdown)?.[1] };
    });
    expect(result.length).toBeLessThanOrEqual(1_048_576);
    expect(Number(result.title)).toBeLessThan(1.75);
    expect(Number(result.title)).toBeGreaterThan(0.3);
  });
});

describe("PDF import refuses what it cannot read, each with its sentence", () => {
  test.each([
    ["a truncated file", () => pdfs["report.html"]!.bytes.subarray(0, 400), "This PDF could not be read."],
    ["an encrypted file", () => encryptedPdf(pdfs["report.html"]!.bytes), "Password-protected PDFs are not supported."],
    ["a page tree that holds itself", () => pageTreeLoopPdf(), "This PDF could not be read."],
    ["20,000 pages", () => emptyPagesPdf(20_000), "PDF import supports up to 50 pages."],
    ["51 pages", () => emptyPagesPdf(51), "PDF import supports up to 50 pages."],
    ["more than 8 MiB", () => Buffer.alloc(8_388_609, 32), "PDF import supports files up to 8 MiB."],
  ])("%s", async (_, make, message) => {
    expect(await importPdf(await make())).toEqual({ failure: message });
  });

  test("pages without text are sections without readable text, up to 20; a cancellation stops the import", async () => {
    const { markdown } = await importPdf(emptyPagesPdf(20));
    const sections = markdown!.split("\n\n### ");
    expect(sections).toHaveLength(20);
    expect(sections[19]).toBe("Source page 20\n\n[No readable text]");
    expect(await importPdf(emptyPagesPdf(21))).toEqual({ failure: "Scanned PDF import supports up to 20 pages." });
    expect(await importPdf(pdfs["report.html"]!.bytes, "Reading PDF")).toEqual({ failure: "Conversion cancelled." });
  });
});

describe("an import leaves no worker behind however it ends, but the page's one recognition engine", () => {
  interface WorkerCounts {
    started: number;
    live: Map<Worker, string>;
  }
  beforeAll(async () => {
    // Counts the page's workers between their start and their terminate().
    await page.evaluate(() => {
      const Native = window.Worker;
      const counts: WorkerCounts = { started: 0, live: new Map() };
      class Counted extends Native {
        constructor(url: string | URL, options?: WorkerOptions) {
          super(url, options);
          counts.started++;
          counts.live.set(this, String(url));
        }
        override terminate() {
          counts.live.delete(this);
          super.terminate();
        }
      }
      Object.assign(window, { Worker: Counted, nativeWorker: Native, workerCounts: counts });
    });
  });
  afterAll(async () => {
    await page.evaluate(() => Object.assign(window, { Worker: (window as unknown as { nativeWorker: typeof Worker }).nativeWorker }));
  });

  const counts = () =>
    page.evaluate(() => {
      const counts = (window as unknown as { workerCounts: WorkerCounts }).workerCounts;
      const engines = [...counts.live.values()].filter((url) => url.includes("ocr.worker")).length;
      return { started: counts.started, live: counts.live.size - engines, engines };
    });

  const cancelled = { failure: "Conversion cancelled." };
  test.each([
    ["a text PDF read", () => pdfs["report.html"]!.bytes, {}, { markdown: expect.stringContaining("Quarterly Report") }],
    ["a scanned page recognised", () => emptyPagesPdf(1), {}, { markdown: "### Source page 1\n\n[No readable text]" }],
    ["a file the library cannot open", () => pdfs["report.html"]!.bytes.subarray(0, 400), {}, { failure: "This PDF could not be read." }],
    ["a password-protected file", () => encryptedPdf(pdfs["report.html"]!.bytes), {}, { failure: "Password-protected PDFs are not supported." }],
    ["an opened file refused for its pages", () => emptyPagesPdf(51), {}, { failure: "PDF import supports up to 50 pages." }],
    ["a cancel while a page is read", () => pdfs["report.html"]!.bytes, { progress: "Reading PDF" }, cancelled],
    ["a cancel while a scanned page is read", () => emptyPagesPdf(1), { progress: "Recognizing PDF" }, cancelled],
  ])("%s", async (_, make, cancel: { progress?: string }, outcome) => {
    const before = await counts();
    expect(await importPdf(await make(), cancel.progress)).toEqual(expect.objectContaining(outcome));
    const after = await counts();
    expect(after.started).toBeGreaterThan(before.started);
    expect(after.live).toBe(0);
    expect(after.engines).toBeLessThanOrEqual(1);
  });
});
