// A Markdown text as a pdfmake document definition: pages, margins, fonts, the footer, the
// heading page-break rule and the content.
import type { Token } from "markdown-it";
import { checkConversionBudget } from "../../shared/conversion-budget";
import { createMarkdown } from "../../shared/markdown-factory";
import type { PaperSize } from "../../shared/export-records";
import { sourcePageAnchor, walkBlocks } from "./pdf-blocks";
import { INK, PAGE_WIDTHS, SECONDARY, type EquationRenderer, type PdfContext, type PdfNode } from "./pdf-context";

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
  /** The pages the node is on, from 1. */
  pageNumbers: number[];
  /** How many pages the layout has. */
  pages: number;
}

export interface NodesAround {
  getFollowingNodesOnPage(): NodeOnPage[];
  getNodesOnNextPage(): NodeOnPage[];
}

export type PageBreakRule = (node: NodeOnPage, around: NodesAround) => boolean;

const content = (nodes: NodeOnPage[]) => nodes.filter((node) => node.style !== FOOTER_STYLE);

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
  const nodes = keepFiguresWithHeadings(walkBlocks(tokens, 0, null, context).nodes);
  if (context.unsupported.size > 0) context.warnings.add(unsupportedWarning(context.unsupported));
  return {
    warnings: [...context.warnings],
    document: {
      pageSize: paper,
      pageMargins: [MARGIN, MARGIN, MARGIN, MARGIN],
      defaultStyle: { font: PDF_FONT_FAMILY, fontSize: 11, lineHeight: 1.35, color: INK },
      info: { title: "Quorvalex document", creator: "Quorvalex" },
      styles: { [FOOTER_STYLE]: {} },
      content: nodes.length > 0 ? nodes : [{ text: " " }],
      footer: (page: number, pages: number) => ({
        text: `${page} / ${pages}`,
        style: FOOTER_STYLE,
        alignment: "center",
        fontSize: 9,
        color: SECONDARY,
        margin: [0, 12, 0, 0],
      }),
      // A heading never ends a page: it moves to the next one, unless nothing follows it at all.
      pageBreakBefore: ((node, around) =>
        node.headlineLevel !== undefined &&
        content(around.getFollowingNodesOnPage()).length === 0 &&
        content(around.getNodesOnNextPage()).length > 0) satisfies PageBreakRule,
    },
  };
}
