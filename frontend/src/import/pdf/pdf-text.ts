// PDF to Markdown: every page a section "### Source page N", read by the page layout
// analysis, with its figures cut from a rendering, its links listed and scanned pages read
// by text recognition.
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { checkConversionBudget, utf8Length } from "../../shared/conversion-budget";
import {
  graphicsBoxSteps,
  loadPdf,
  pageOperations,
  PDF_UNREADABLE,
  pdfLibrary,
  releaseCanvas,
  renderToCanvas,
  textItemBoxes,
  type PdfGraphicsBox,
  type PdfTextBox,
  type PdfTextItemLike,
} from "../../shared/pdf";
import type { ImportOptions } from "../../shared/source";
import { cancellationError, throwIfAborted } from "../../page/conversion-runtime";
import { OutputBudget } from "../output-budget";
import { runCooperatively } from "../generator-runners";
import { Destinations, outlineTitles } from "./destinations";
import { figureMarkdown } from "./figure-markdown";
import { SizeCounts } from "./body-size";
import { analysePageLayout, type LayoutPart } from "./page-layout";
import { linksLine, pageLinks, placeLinks } from "./page-links";
import { scanScale, scannedPageText } from "./scanned-page";

const MAX_INPUT_BYTES = 8_388_608;
const MAX_PAGES = 50;
const MAX_ITEMS = 20_000;
const MAX_PAGE_TEXT_BYTES = 1_048_576;
const MAX_OPERATIONS = 100_000;
const MAX_SCANNED_PAGES = 20;
const MAX_PAGE_FIGURES = 16;
const MAX_FIGURES = 100;
const MAX_MARKDOWN_BYTES = 8_388_608;
const SECTION_OVERHEAD = 32;
const FIGURE_RENDER_SCALE = 1.75;
const FIGURE_RENDER_PIXELS = 3_000_000;

export const PDF_TOO_LARGE = "PDF import supports files up to 8 MiB.";
export const PDF_TOO_MANY_PAGES = "PDF import supports up to 50 pages.";
export const PAGE_TOO_COMPLEX = "This PDF page is too complex to import.";
export const PAGE_TEXT_TOO_LARGE = "Extracted PDF text exceeds 1 MiB.";
export const TOO_MANY_SCANNED = "Scanned PDF import supports up to 20 pages.";
export const TOO_MANY_OPERATIONS = "This PDF page contains too many drawing operations.";
export const TOO_MANY_FIGURES = "This PDF contains too many figures. Split it into smaller documents.";
export const MARKDOWN_TOO_LARGE = "This PDF exceeds the 8 MiB document limit. Split it into smaller documents.";

/**
 * A step of the PDF library: its own failures (a damaged page tree, a broken stream) read
 * as the one sentence for a PDF that cannot be read.
 */
async function fromLibrary<T>(step: Promise<T>, signal?: AbortSignal): Promise<T> {
  try {
    return await step;
  } catch {
    throw signal?.aborted ? cancellationError() : new Error(PDF_UNREADABLE);
  }
}

interface PageText {
  text: string;
  items: PdfTextItemLike[];
}

async function readPageText(page: PDFPageProxy, signal?: AbortSignal): Promise<PageText> {
  const reader = page.streamTextContent().getReader() as ReadableStreamDefaultReader<{ items: unknown[] }>;
  const items: PdfTextItemLike[] = [];
  const budget = new OutputBudget(MAX_PAGE_TEXT_BYTES, PAGE_TEXT_TOO_LARGE);
  let text = "";
  let count = 0;
  try {
    for (;;) {
      throwIfAborted(signal);
      const { done, value } = await fromLibrary(reader.read(), signal);
      if (done) break;
      count += value.items.length;
      if (count > MAX_ITEMS) throw new Error(PAGE_TOO_COMPLEX);
      for (const item of value.items as (PdfTextItemLike & { hasEOL?: boolean })[]) {
        if (typeof item.str !== "string") continue;
        text += budget.add(item.str + (item.hasEOL ? "\n" : " "));
        items.push(item);
      }
    }
  } finally {
    reader.releaseLock();
  }
  return { text, items };
}

/** The body size of the whole document, read from every page's text before the pages are laid out. */
async function documentBodySize(pdf: PDFDocumentProxy, signal?: AbortSignal): Promise<number | undefined> {
  const counts = new SizeCounts();
  for (let pageNumber = 1; pageNumber <= pdf.numPages; pageNumber++) {
    throwIfAborted(signal);
    const page = await fromLibrary(pdf.getPage(pageNumber), signal);
    try {
      const { items } = await readPageText(page, signal);
      counts.add(textItemBoxes(items, page.getViewport({ scale: 1 }).transform));
    } finally {
      page.cleanup();
    }
  }
  return counts.mostUsed();
}

interface Totals {
  scanned: number;
  tables: number;
  figures: number;
  links: number;
  markdownBytes: number;
}

async function figuresMarkdown(page: PDFPageProxy, parts: LayoutPart[], pageNumber: number, options: ImportOptions): Promise<string[]> {
  const viewport = page.getViewport({ scale: 1 });
  const s = Math.min(FIGURE_RENDER_SCALE, Math.sqrt(FIGURE_RENDER_PIXELS / (viewport.width * viewport.height)));
  const canvas = await renderToCanvas(page, page.getViewport({ scale: s }), options.signal);
  try {
    const texts: string[] = [];
    for (const part of parts) {
      throwIfAborted(options.signal);
      texts.push(part.figure ? await figureMarkdown(canvas, part, s, pageNumber) : (part.markdown ?? ""));
    }
    return texts;
  } finally {
    releaseCanvas(canvas);
  }
}

/** The page's painted objects in page space, within the limit of drawing operations. */
async function pageGraphics(page: PDFPageProxy, signal?: AbortSignal): Promise<PdfGraphicsBox[]> {
  const operators = await fromLibrary(pageOperations(page, MAX_OPERATIONS, signal), signal);
  if (!operators) throw new Error(TOO_MANY_OPERATIONS);
  throwIfAborted(signal);
  const library = await pdfLibrary();
  return runCooperatively(graphicsBoxSteps(operators, library.OPS, page.getViewport({ scale: 1 }).transform, { ruleFills: true }), { signal });
}

async function laidOutPageText(
  page: PDFPageProxy,
  items: PdfTextItemLike[],
  context: { pageNumber: number; pageCount: number; titles: string[]; bodySize: number | undefined; totals: Totals; progress: string },
  options: ImportOptions,
): Promise<{ text: string; boxes: PdfTextBox[] }> {
  const { pageNumber, pageCount, totals } = context;
  const viewport = page.getViewport({ scale: 1 });
  const graphics = await pageGraphics(page, options.signal);
  const boxes = textItemBoxes(items, viewport.transform);
  const layout = analysePageLayout(boxes, graphics, viewport.width, viewport.height, pageNumber, pageCount, context.titles, context.bodySize);
  totals.tables += layout.tables;
  totals.figures += layout.figures;
  if (layout.figures > MAX_PAGE_FIGURES || totals.figures > MAX_FIGURES) throw new Error(TOO_MANY_FIGURES);
  let texts = layout.parts.map((part) => part.markdown ?? "");
  if (layout.figures > 0) {
    options.progress?.(`Preserving PDF figures · page ${context.progress}`);
    texts = await figuresMarkdown(page, layout.parts, pageNumber, options);
  }
  return { text: texts.filter((text) => text !== "").join("\n\n"), boxes };
}

/** What the whole document tells each page. */
interface DocumentFacts {
  destinations: Destinations;
  titles: Map<number, string[]>;
  bodySize: number | undefined;
}

async function pageSection(
  pdf: PDFDocumentProxy,
  pageNumber: number,
  facts: DocumentFacts,
  totals: Totals,
  options: ImportOptions,
) {
  const { signal } = options;
  const pageCount = pdf.numPages;
  const progress = `${pageNumber} of ${pageCount}`;
  throwIfAborted(signal);
  options.progress?.(`Reading PDF · page ${progress}`);
  const page = await fromLibrary(pdf.getPage(pageNumber), signal);
  try {
    const { text, items } = await readPageText(page, signal);
    let pageText: string;
    let boxes: PdfTextBox[] = [];
    if (text.trim().length < 10) {
      if (++totals.scanned > MAX_SCANNED_PAGES) throw new Error(TOO_MANY_SCANNED);
      options.progress?.(`Recognizing PDF · page ${progress}`);
      pageText = await scannedPageText(page, scanScale(await pageGraphics(page, signal)), options);
    } else {
      const context = { pageNumber, pageCount, titles: facts.titles.get(pageNumber) ?? [], bodySize: facts.bodySize, totals, progress };
      ({ text: pageText, boxes } = await laidOutPageText(page, items, context, options));
    }
    const links = await fromLibrary(pageLinks(page, facts.destinations, signal), signal);
    totals.links += new Set(links.map((link) => link.target)).size;
    // A link goes on the words it covers; the others are listed after the page.
    const placed = placeLinks(pageText, links, boxes);
    pageText = placed.markdown;
    if (placed.unplaced.length > 0) pageText += `\n\n${linksLine(placed.unplaced)}`;
    totals.markdownBytes += utf8Length(pageText) + SECTION_OVERHEAD;
    if (totals.markdownBytes > MAX_MARKDOWN_BYTES) throw new Error(MARKDOWN_TOO_LARGE);
    return `### Source page ${pageNumber}\n\n${pageText.trim()}`;
  } finally {
    page.cleanup();
  }
}

export async function pdfText(bytes: Uint8Array, options: ImportOptions = {}): Promise<string> {
  if (bytes.length > MAX_INPUT_BYTES) throw new Error(PDF_TOO_LARGE);
  const { pdf, release } = await loadPdf(bytes, options);
  try {
    if (pdf.numPages > MAX_PAGES) throw new Error(PDF_TOO_MANY_PAGES);
    const destinations = new Destinations(pdf);
    const titles = await fromLibrary(outlineTitles(pdf, destinations, options.signal), options.signal);
    const facts: DocumentFacts = { destinations, titles, bodySize: await documentBodySize(pdf, options.signal) };
    const totals: Totals = { scanned: 0, tables: 0, figures: 0, links: 0, markdownBytes: 0 };
    const sections: string[] = [];
    for (let pageNumber = 1; pageNumber <= pdf.numPages; pageNumber++) {
      sections.push(await pageSection(pdf, pageNumber, facts, totals, options));
    }
    options.notice?.(
      `Imported ${pdf.numPages} source pages, ${totals.tables} tables, ${totals.figures} figures and ${totals.links} links. ` +
        "Review table cells and reading order. Source page references use the original numbering; figure text remains in images.",
    );
    const markdown = sections.join("\n\n");
    checkConversionBudget(markdown);
    return markdown;
  } finally {
    await release();
  }
}
