// What a format simplifies, told before an export (on the editor text) and after it (on the
// text that was written).
import type MarkdownIt from "markdown-it";
import { createMarkdown } from "../shared/markdown-factory";
import type { OutputFormat } from "../shared/export-records";

const NOTES = {
  math: "Math notation is kept as source text in this format. Use HTML, PDF or DOCX for rendered equations.",
  captions: "Images are represented by captions in this format.",
  unavailableImages: "Unavailable images are represented by captions. Insert them in Writer to embed them.",
  slideTables: "Tables become text on slides.",
  workbook: "Tables become worksheets; other text is kept in Document notes. Layout and formatting are simplified.",
  plainText: "Plain text keeps content and link URLs; formatting is removed.",
  pdfTables: "PDF uses paginated layout. Wide tables split into column groups and repeat the first column.",
  pdfEquations: "Equations render as separate PDF blocks when inline placement cannot be preserved.",
  pdfPreviewLinks: "Preview the PDF and verify its clickable links before sharing.",
  pdfLinks: "Clickable external links are included in the PDF. Verify a sample link before sharing.",
} as const;

const DOLLAR_SPAN = /\$[^$\n]+\$/;
const DISPLAY_LINE = /^\s*\$\$/m;
const DISPLAY_SPAN = /\$\$[\s\S]*?\$\$/;
const PAREN_SPAN = /\\\([\s\S]*?\\\)/;
const EXTERNAL_HREF = /^(?:https?:|mailto:)/i;

// Formats that show formulas as formulas; PNG pages are pictures of the PDF, so they do too.
const RENDERS_MATH: ReadonlySet<string> = new Set(["html", "pdf", "docx", "images"]);

interface Facts {
  images: string[];
  table: boolean;
  externalLink: boolean;
}

let parser: MarkdownIt | undefined;

function factsOf(text: string): Facts {
  parser ??= createMarkdown();
  const facts: Facts = { images: [], table: false, externalLink: false };
  for (const token of parser.parse(text, {})) {
    if (token.type === "table_open") facts.table = true;
    for (const child of token.children ?? []) {
      if (child.type === "image") facts.images.push(child.attrGet("src") ?? "");
      if (child.type === "link_open" && EXTERNAL_HREF.test(child.attrGet("href") ?? "")) facts.externalLink = true;
    }
  }
  return facts;
}

export function exportPreflightNotes(text: string, format: OutputFormat): string[] {
  if (format === "md") return [];
  const facts = factsOf(text);
  const image = facts.images.length > 0;
  const notes: string[] = [];
  if (!RENDERS_MATH.has(format) && (DOLLAR_SPAN.test(text) || DISPLAY_LINE.test(text))) notes.push(NOTES.math);
  if (image && (format === "txt" || format === "xlsx" || format === "pptx")) notes.push(NOTES.captions);
  if (format === "docx" && facts.images.some((src) => !src.startsWith("data:image/"))) {
    notes.push(NOTES.unavailableImages);
  }
  if (format === "pptx" && facts.table) notes.push(NOTES.slideTables);
  if (format === "xlsx") notes.push(NOTES.workbook);
  if (format === "txt") notes.push(NOTES.plainText);
  if (format === "pdf") {
    if (facts.table) notes.push(NOTES.pdfTables);
    if (DISPLAY_SPAN.test(text) || DOLLAR_SPAN.test(text) || PAREN_SPAN.test(text)) notes.push(NOTES.pdfEquations);
    if (facts.externalLink) notes.push(NOTES.pdfPreviewLinks, NOTES.pdfLinks);
  }
  return notes;
}
