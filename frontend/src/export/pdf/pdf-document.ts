// A Markdown text as a pdfmake document definition: pages, margins, fonts, the footer, the
// heading page-break rule and the content.
import type { Token } from "markdown-it";
import { checkConversionBudget } from "../../shared/conversion-budget";
import { createMarkdown } from "../../shared/markdown-factory";
import type { PaperSize } from "../../shared/export-records";
import { sourcePageAnchor, walkBlocks } from "./pdf-blocks";
import { HEADING_PART, INK, PAGE_WIDTHS, SECONDARY, type EquationRenderer, type PdfContext, type PdfNode } from "./pdf-context";

export const PDF_FONT_FAMILY = "Quorvalex";
export const CHOOSE_PAPER = "Choose A4 or Letter paper.";
const MARGIN = 48;
const SHOWN_CODES = 6;

export interface PdfDefinition {
  document: PdfNode;
  warnings: string[];
}

// The footer's mark: pdfmake counts the footer among the nodes on each page.
const FOOTER_STYLE = "pageFooter";

/** What pdfmake tells a page-break rule about a laid-out node (only the keys used here). */
export interface NodeOnPage {
  headlineLevel?: number;
  style?: unknown;
  /** The node's own text value: for a heading, its array of runs. */
  text?: unknown;
  image?: unknown;
  svg?: unknown;
  /** A table's definition, with its cells as the nodes that pdfmake lists after the table. */
  table?: { headerRows?: number; body: { text?: unknown }[][] };
  /** The pages the node is on, from 1. */
  pageNumbers: number[];
  /** How many pages the layout has. */
  pages: number;
}

export interface NodesAround {
  getFollowingNodesOnPage(): NodeOnPage[];
  getNodesOnNextPage(): NodeOnPage[];
  getPreviousNodesOnPage(): NodeOnPage[];
}

export type PageBreakRule = (node: NodeOnPage, around: NodesAround) => boolean;

// Whether `nodes` hold text or a picture that is no heading: what a heading leads into. A quote,
// list or table around such text does not count, nor does a table's header row, which pdfmake
// leaves off a page that has no row of the table under it (and draws again on the next) while
// still listing its cells on the first.
function holdText(nodes: NodeOnPage[]): boolean {
  const headers = new Set(nodes.flatMap((node) => node.table?.body.slice(0, node.table.headerRows ?? 0).flat().map((cell) => cell.text) ?? []));
  return nodes.some(
    (node) =>
      node.style !== FOOTER_STYLE &&
      node.style !== HEADING_PART &&
      node.headlineLevel === undefined &&
      (node.image !== undefined || node.svg !== undefined || (node.text !== undefined && !headers.has(node.text))),
  );
}

function anchorsOf(tokens: readonly Token[]): Set<string> {
  const anchors = new Set<string>();
  tokens.forEach((token, i) => {
    const anchor = i > 0 && tokens[i - 1]!.type === "heading_open" && token.type === "inline" ? sourcePageAnchor(token.content) : null;
    if (anchor) anchors.add(anchor);
  });
  return anchors;
}

// A source-page heading stays on the page of the figure that follows it.
function keepFiguresWithHeadings(nodes: PdfNode[]): PdfNode[] {
  const kept: PdfNode[] = [];
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i]!;
    const next = nodes[i + 1];
    if (typeof node.id === "string" && node.id.startsWith("source-page-") && next && "image" in next) {
      kept.push({ stack: [node, next], unbreakable: true });
      i++;
    } else {
      kept.push(node);
    }
  }
  return kept;
}

/**
 * `nodes` with no space kept below the last of them, nor below its last part: pdfmake starts a
 * page for a bottom margin that does not fit on the last one, which then holds only its footer.
 */
function withoutTrailingMargin(nodes: PdfNode[]): PdfNode[] {
  const trimmed = (node: PdfNode): PdfNode => {
    const copy: PdfNode = { ...node };
    if (Array.isArray(node.margin)) copy.margin = [...(node.margin as number[]).slice(0, 3), 0];
    for (const key of ["stack", "ul", "ol"]) {
      const parts = node[key];
      if (Array.isArray(parts) && parts.length > 0) copy[key] = [...parts.slice(0, -1), trimmed(parts.at(-1) as PdfNode)];
    }
    return copy;
  };
  return nodes.length > 0 ? [...nodes.slice(0, -1), trimmed(nodes.at(-1)!)] : nodes;
}

function unsupportedWarning(codes: ReadonlySet<string>): string {
  const listed = [...codes].slice(0, SHOWN_CODES).map((code) => `U+${code}`);
  return `Unsupported characters use visible Unicode codes (${listed.join(", ")}${codes.size > SHOWN_CODES ? ", …" : ""}).`;
}

export function pdfDocumentDefinition(text: string, paper: string = "A4", equation?: EquationRenderer): PdfDefinition {
  checkConversionBudget(text);
  if (paper !== "A4" && paper !== "LETTER") throw new Error(CHOOSE_PAPER);
  const tokens = createMarkdown({ math: equation !== undefined }).parse(text, {});
  const context: PdfContext = {
    width: PAGE_WIDTHS[paper as PaperSize],
    equation,
    anchors: anchorsOf(tokens),
    placed: new Set(),
    warnings: new Set(),
    unsupported: new Set(),
  };
  const nodes = withoutTrailingMargin(keepFiguresWithHeadings(walkBlocks(tokens, 0, null, context).nodes));
  if (context.unsupported.size > 0) context.warnings.add(unsupportedWarning(context.unsupported));
  return {
    warnings: [...context.warnings],
    document: {
      pageSize: paper,
      pageMargins: [MARGIN, MARGIN, MARGIN, MARGIN],
      defaultStyle: { font: PDF_FONT_FAMILY, fontSize: 11, lineHeight: 1.35, color: INK },
      info: { title: "Quorvalex document", creator: "Quorvalex" },
      styles: { [FOOTER_STYLE]: {}, [HEADING_PART]: {} },
      content: nodes.length > 0 ? nodes : [{ text: " " }],
      footer: (page: number, pages: number) => ({
        text: `${page} / ${pages}`,
        style: FOOTER_STYLE,
        alignment: "center",
        fontSize: 9,
        color: SECONDARY,
        margin: [0, 12, 0, 0],
      }),
      // A heading never ends a page: when no text follows it on its page (only headings, or
      // nothing), it moves to the next page, where the text it leads into starts, and the headings
      // after it follow it there. One with nothing but headings above it on its page stays:
      // moving it would leave the page empty.
      pageBreakBefore: ((node, around) =>
        node.headlineLevel !== undefined &&
        !holdText(around.getFollowingNodesOnPage()) &&
        holdText(around.getNodesOnNextPage()) &&
        holdText(around.getPreviousNodesOnPage())) satisfies PageBreakRule,
    },
  };
}
