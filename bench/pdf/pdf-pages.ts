// Times pdfText on 24 chapters of two-column pages with a table each, pagesZip on 30 pages, and the
// review of that PDF against its source text.
import { startHarness } from "../../frontend/tests/browser/harness";
import { officePdfs, pagedDocument } from "../../frontend/tests/browser/import/pdf-fixtures";
import { median } from "../export/bench-document";

const words = "alpha beta gamma delta river mountain valley ocean forest desert island harbor castle bridge tower garden".split(" ");
const prose = (n: number) => Array.from({ length: 90 }, (_, i) => words[(i * 7 + n) % words.length]).join(" ") + ".";

function columnPages(pages: number): { document: string; source: string } {
  const cell = (text: string) => `<table:table-cell office:value-type="string"><text:p>${text}</text:p></table:table-cell>`;
  const table = (n: number) =>
    `<table:table table:name="T${n}" table:style-name="Ruled"><table:table-column table:number-columns-repeated="3"/>` +
    [0, 1, 2].map((r) => `<table:table-row>${[0, 1, 2].map((c) => cell(`r${r}c${c}p${n}`)).join("")}</table:table-row>`).join("") +
    "</table:table>";
  const body: string[] = [];
  const source: string[] = [];
  for (let n = 1; n <= pages; n++) {
    body.push(`<text:h text:outline-level="1" text:style-name="${n === 1 ? "Heading" : "NewPage"}">Chapter ${n}</text:h>`);
    body.push(`<text:section text:style-name="Columns" text:name="S${n}">${[0, 1, 2, 3].map((k) => `<text:p>${prose(n * 4 + k)}</text:p>`).join("")}</text:section>`);
    body.push(table(n));
    source.push(`# Chapter ${n}`, ...[0, 1, 2, 3].map((k) => prose(n * 4 + k)));
  }
  const document = `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="Columns" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.8cm"/></style:section-properties></style:style>
<style:style style:name="Heading" style:family="paragraph"><style:text-properties fo:font-size="18pt"/></style:style>
<style:style style:name="NewPage" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-size="18pt"/></style:style>
<style:style style:name="Ruled" style:family="table"/></office:automatic-styles>
<office:body><office:text>${body.join("\n")}</office:text></office:body></office:document>`;
  return { document, source: source.join("\n\n") };
}

export async function main(args: string[]): Promise<void> {
  const runs = Number(args[0] ?? 3);
  const columns = columnPages(24);
  const [harness, pdfs] = await Promise.all([startHarness(), officePdfs({ "columns.fodt": columns.document, "pages.fodt": pagedDocument(30, "A4") })]);
  try {
    const page = await harness.open();
    const timed = (what: string, base64: string, source: string) =>
      page.evaluate(
        async ({ what, base64, source }) => {
          const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          const started = performance.now();
          if (what === "import") {
            const { importSource } = await load("/src/import/import.ts");
            await importSource({ name: "b.pdf", kind: "pdf", text: null, bytes: [...bytes], error: null });
          } else if (what === "png") {
            const { pagesZip } = await load("/src/export/images/image-pages.ts");
            await pagesZip(bytes);
          } else {
            const { loadPdf } = await load("/src/shared/pdf/index.ts");
            const { reviewPdf } = await load("/src/export/pdf-preview/review-pdf.ts");
            const { pdf, release } = await loadPdf(bytes);
            await reviewPdf(pdf, source);
            await release();
          }
          return performance.now() - started;
        },
        { what, base64, source },
      );
    const cases = [
      ["pdfText, 24 chapters of two-column pages with tables", "import", pdfs["columns.fodt"]!.bytes, ""],
      ["pagesZip, 30 A4 pages", "png", pdfs["pages.fodt"]!.bytes, ""],
      ["reviewPdf, the same PDF against its source", "review", pdfs["columns.fodt"]!.bytes, columns.source],
    ] as const;
    for (const [label, what, bytes, source] of cases) {
      const times: number[] = [];
      for (let run = 0; run < runs; run++) times.push(await timed(what, bytes.toString("base64"), source));
      console.log(`${label}: median ${median(times).toFixed(0)} ms over ${runs} runs (${(bytes.length / 1024).toFixed(0)} KiB PDF)`);
    }
  } finally {
    await harness.close();
  }
}
