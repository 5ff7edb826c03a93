import { describe, expect, test } from "vitest";
import { exportPreflightNotes } from "../../../src/export/preflight-notes";
import type { OutputFormat } from "../../../src/shared/export-records";

const MATH = "Math notation is kept as source text in this format. Use HTML, PDF or DOCX for rendered equations.";
const CAPTIONS = "Images are represented by captions in this format.";
const UNAVAILABLE = "Unavailable images are represented by captions. Insert them in Writer to embed them.";
const SLIDE_TABLES = "Tables become text on slides.";
const WORKBOOK = "Tables become worksheets; other text is kept in Document notes. Layout and formatting are simplified.";
const PLAIN = "Plain text keeps content and link URLs; formatting is removed.";
const PDF_TABLES = "PDF uses paginated layout. Wide tables split into column groups and repeat the first column.";
const PDF_MATH = "Equations render as separate PDF blocks when inline placement cannot be preserved.";
const PDF_PREVIEW_LINKS = "Preview the PDF and verify its clickable links before sharing.";
const PDF_LINKS = "Clickable external links are included in the PDF. Verify a sample link before sharing.";

const EVERYTHING = "Sum $x$ and [site](HTTPS://example.com)\n\n![p](p.png) ![q](data:image/png;base64,AA)\n\n| a |\n| - |\n| b |\n";

describe("exportPreflightNotes", () => {
  test("each format gets its notes in order", () => {
    const cases: [OutputFormat, string, string[]][] = [
      ["md", EVERYTHING, []],
      ["txt", EVERYTHING, [MATH, CAPTIONS, PLAIN]],
      ["xlsx", EVERYTHING, [MATH, CAPTIONS, WORKBOOK]],
      ["pptx", EVERYTHING, [MATH, CAPTIONS, SLIDE_TABLES]],
      ["docx", EVERYTHING, [UNAVAILABLE]],
      ["html", EVERYTHING, []],
      ["pdf", EVERYTHING, [PDF_TABLES, PDF_MATH, PDF_PREVIEW_LINKS, PDF_LINKS]],
      // PNG pages are pictures of the PDF: their formulas are drawn, not kept as source.
      ["images", EVERYTHING, []],
      ["txt", "plain", [PLAIN]],
      ["docx", "![q](data:image/jpeg;base64,AA)", []],
      ["pptx", "no | table", []],
    ];
    for (const [format, text, notes] of cases) expect(exportPreflightNotes(text, format), format).toEqual(notes);
  });

  test("what counts as mathematics and as an external link", () => {
    const math = (text: string, format: OutputFormat) => exportPreflightNotes(text, format).includes(format === "pdf" ? PDF_MATH : MATH);
    expect(math("costs $5 and $6 today", "txt")).toBe(true);
    expect(math("one $ sign\nand $ another", "txt")).toBe(false);
    expect(math("  $$\nx\n$$", "txt")).toBe(true);
    expect(math("\\(x\\)", "txt")).toBe(false);
    expect(math("\\(x\n+y\\)", "pdf")).toBe(true);
    expect(math("$$a\nb$$", "pdf")).toBe(true);
    expect(math("no math", "pdf")).toBe(false);

    const linked = (text: string) => exportPreflightNotes(text, "pdf").includes(PDF_LINKS);
    expect(linked("[m](mailto:a@example.com)")).toBe(true);
    expect(linked("[w](Http://example.com)")).toBe(true);
    expect(linked("[f](ftp://example.com) [r](notes.md) https://example.com")).toBe(false);
  });
});
