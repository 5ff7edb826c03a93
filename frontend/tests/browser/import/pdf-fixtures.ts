// PDFs for import tests: documents printed by LibreOffice from sources made here, and
// hand-built hostile files.
import { execFileSync } from "node:child_process";
import { deflateSync } from "node:zlib";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { convertWithOffice } from "../../tools/office-suite";
import { rawPdf } from "../../tools/pdf-bytes";
import { inTempFolder } from "../../tools/temp-folder";

export interface OfficePdf {
  bytes: Buffer;
  /** pdftotext -layout, and pdftotext as it reads by default (words broken at line ends joined). */
  layoutText: string;
  pdftotext: string;
}

/** Prints each named HTML, flat ODT or flat ODS source to PDF; answers the PDFs and pdftotext's readings. */
export function officePdfs(sources: Record<string, string>): Promise<Record<string, OfficePdf>> {
  return inTempFolder("quorvalex-pdf-fixtures-", async (folder) => {
    const result: Record<string, OfficePdf> = {};
    // The batches run side by side, each with its own profile.
    await Promise.all(
      ["html", "fodt", "fods"].map(async (extension) => {
        const names = Object.keys(sources).filter((name) => name.endsWith(`.${extension}`));
        if (names.length === 0) return;
        for (const name of names) await writeFile(join(folder, name), sources[name]!);
        // HTML goes through the word processor, not the web layout, so it prints as a document.
        const filter = extension === "html" ? "pdf:writer_pdf_Export" : "pdf";
        const infilter = extension === "html" ? ["--infilter=HTML (StarWriter)"] : [];
        const pdfs = await convertWithOffice(names.map((name) => join(folder, name)), filter, folder, infilter);
        for (const [index, name] of names.entries()) {
          const pdf = pdfs[index]!;
          const pdftotext = (...args: string[]) => execFileSync("pdftotext", [...args, pdf, "-"]).toString();
          result[name] = { bytes: await readFile(pdf), layoutText: pdftotext("-layout"), pdftotext: pdftotext() };
        }
      }),
    );
    return result;
  });
}

/** `count` empty pages, or one page whose page tree holds itself. */
export function emptyPagesPdf(count: number): Buffer {
  const kids = Array.from({ length: count }, (_, i) => `${i + 3} 0 R`).join(" ");
  const page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  return rawPdf(["<< /Type /Catalog /Pages 2 0 R >>", `<< /Type /Pages /Kids [${kids}] /Count ${count} >>`, ...Array(count).fill(page)]);
}

export function pageTreeLoopPdf(): Buffer {
  return rawPdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
  ]);
}

/** `bytes` encrypted with a user password, by qpdf. */
export function encryptedPdf(bytes: Buffer): Promise<Buffer> {
  return inTempFolder("quorvalex-pdf-encrypted-", async (folder) => {
    await writeFile(join(folder, "in.pdf"), bytes);
    execFileSync("qpdf", ["--encrypt", "user", "owner", "256", "--", join(folder, "in.pdf"), join(folder, "out.pdf")]);
    return readFile(join(folder, "out.pdf"));
  });
}

const words = (text: string) => text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [];

function f1(found: readonly string[], expected: readonly string[]): number {
  const counts = new Map<string, number>();
  for (const item of expected) counts.set(item, (counts.get(item) ?? 0) + 1);
  let hits = 0;
  for (const item of found) {
    const left = counts.get(item) ?? 0;
    if (left === 0) continue;
    hits++;
    counts.set(item, left - 1);
  }
  return hits === 0 ? 0 : (2 * hits) / (found.length + expected.length);
}

const pairs = (list: readonly string[]) => list.slice(1).map((word, index) => `${list[index]} ${word}`);

/** Word-level F1 of `text` against `source`, of single words and of adjacent pairs (which sees order). */
export function wordF1(text: string, source: string): { words: number; pairs: number } {
  const [found, expected] = [words(text), words(source)];
  return { words: f1(found, expected), pairs: f1(pairs(found), pairs(expected)) };
}

const PAPER = { A4: ["21cm", "29.7cm"], LETTER: ["8.5in", "11in"] } as const;

/** A flat ODT of `pages` pages on `paper`, each page one paragraph "Page N of the document". */
export function pagedDocument(pages: number, paper: keyof typeof PAPER): string {
  const [width, height] = PAPER[paper];
  const paragraphs = Array.from({ length: pages }, (_, i) => `<text:p text:style-name="${i === 0 ? "First" : "Break"}">Page ${i + 1} of the document</text:p>`);
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:page-layout style:name="Paper"><style:page-layout-properties fo:page-width="${width}" fo:page-height="${height}" fo:margin="2cm"/></style:page-layout>
<style:style style:name="First" style:family="paragraph"/>
<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Paper"/></office:master-styles>
<office:body><office:text>${paragraphs.join("")}</office:text></office:body></office:document>`;
}

/** A flat ODT on A4 with the PDF writer's 48-point margins, of paragraphs and headings. */
export function reviewDocument(blocks: readonly { heading?: string; text?: string; intoMargin?: boolean; newPage?: boolean }[]): string {
  const body = blocks.map((block) =>
    block.heading !== undefined
      ? `<text:h text:style-name="Heading" text:outline-level="2">${block.heading}</text:h>`
      : `<text:p text:style-name="${block.intoMargin ? "Wide" : block.newPage ? "Break" : "Body"}">${block.text}</text:p>`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:page-layout style:name="Paper"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin="48pt"/></style:page-layout>
<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="6pt"/></style:style>
<style:style style:name="Heading" style:family="paragraph"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Wide" style:family="paragraph"><style:paragraph-properties fo:margin-right="-36pt" fo:text-align="justify"/></style:style>
<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Paper"/></office:master-styles>
<office:body><office:text>${body.join("")}</office:text></office:body></office:document>`;
}

/**
 * `html` printed to PDF by the harness's headless Chromium, which draws table borders as filled
 * rectangles; `tagged` as its command line prints, with the structure of the page.
 */
export async function chromiumPdf(browser: Browser, html: string, tagged: boolean): Promise<Buffer> {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.setContent(html);
    return await page.pdf({ format: "Letter", margin: { top: "1cm", right: "1cm", bottom: "1cm", left: "1cm" }, tagged });
  } finally {
    await context.close();
  }
}

/** A PNG of `width` × `height` pixels in a fixed pattern of colours, made with zlib. */
export function patternPng(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(4 + body.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rows.set([(x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255], y * (width * 3 + 1) + 1 + x * 3);
  }
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

/** Printing fixtures with LibreOffice takes minutes on a loaded machine: this limit only catches a hang. */
export const FIXTURE_TIMEOUT_MS = 600_000;
