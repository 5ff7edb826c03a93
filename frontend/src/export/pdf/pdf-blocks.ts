// The block walk: markdown-it's token stream as pdfmake content nodes.
import type { Token } from "markdown-it";
import { checkEmbeddedImage } from "../../shared/embedded-image";
import { imageCaption, inlineRuns, textRuns } from "./pdf-inline";
import { equationNode, withFormulas } from "./pdf-formulas";
import { tableNodes, tableRows } from "./pdf-tables";
import { CODE_BACKGROUND, HEADING_PART, RULE, SECONDARY, TALLEST, type PdfContext, type PdfNode } from "./pdf-context";


const HEADING_SIZES = [24, 20, 17, 14, 12, 11];
const HEADING_MARGIN = [0, 14, 0, 7];
const SOURCE_PAGE = /^Source page (\d+)$/;
const FIGURE_SCALE = /^PDF figure ([\d.]+)x$/;

export function sourcePageAnchor(content: string): string | null {
  const number = SOURCE_PAGE.exec(content)?.[1];
  return number === undefined ? null : `source-page-${number}`;
}

function headingNode(level: number, inline: Token | undefined, context: PdfContext): PdfNode {
  const children = inline?.children ?? [];
  const runs = inlineRuns(children, context);
  const anchor = sourcePageAnchor(inline?.content ?? "");
  if (anchor) {
    const node: PdfNode = { text: runs, fontSize: 9, color: SECONDARY, headlineLevel: level, margin: HEADING_MARGIN };
    if (!context.placed.has(anchor)) {
      context.placed.add(anchor);
      node.id = anchor;
    }
    return node;
  }
  const outlineText = children
    .filter((child) => child.type === "text" || child.type === "code_inline")
    .map((child) => child.content)
    .join("");
  const look = { bold: true, fontSize: HEADING_SIZES[level - 1] };
  const heading = (text: PdfNode[]): PdfNode => ({ text, ...look, headlineLevel: level, outline: true, outlineText });
  const pieces = withFormulas(children, context, (text) => ({ text, ...look, style: HEADING_PART }));
  if (!pieces) return { ...heading(runs), margin: HEADING_MARGIN };
  // The page-break rule asks about the first piece, which carries the heading; the pieces
  // after it stay on its page and are no text that the heading leads into.
  const [first, ...rest] = pieces;
  const lead = first && "text" in first ? heading(first.text as PdfNode[]) : heading([{ text: "\u200b" }]);
  const after = (first && "text" in first ? rest : pieces).map((piece) => ({ ...piece, style: HEADING_PART }));
  return { stack: [lead, ...after], unbreakable: true, margin: HEADING_MARGIN };
}

/** An image paragraph as a figure, scaled by its "PDF figure" title; null when the source is no embedded image. */
function figureNode(image: Token, context: PdfContext): PdfNode | null {
  const source = image.attrGet("src") ?? "";
  const size = checkEmbeddedImage(source);
  if (!size) return null;
  const title = FIGURE_SCALE.exec(image.attrGet("title") ?? "")?.[1];
  const named = title === undefined ? NaN : Number(title);
  const scale = Math.min(4, Math.max(0.5, Number.isFinite(named) && named !== 0 ? named : 1.5));
  return {
    image: source,
    fit: [Math.min(context.width, size.width / scale), Math.min(TALLEST, size.height / scale)],
    alignment: "center",
    margin: [0, 6, 0, 12],
  };
}

function paragraphNodes(inline: Token, context: PdfContext): PdfNode[] {
  const children = inline.children ?? [];
  const pieces = withFormulas(children, context, (text) => ({ text, margin: [0, 0, 0, 4] }));
  if (pieces) return pieces;
  if (children.length === 1 && children[0]!.type === "image") {
    const figure = figureNode(children[0]!, context);
    return [figure ?? { text: imageCaption(children[0]!, context), margin: [0, 0, 0, 9] }];
  }
  return [{ text: inlineRuns(children, context), margin: [0, 0, 0, 9] }];
}

/**
 * Quotes and lists nested deeper than this indent no further, so their text keeps a width
 * on the page; their items then carry the marker as text.
 */
const INDENTED_LEVELS = 12;

function withMarker(nodes: PdfNode[], marker: string): PdfNode[] {
  const [first, ...rest] = nodes;
  if (first && (Array.isArray(first.text) || typeof first.text === "string")) {
    return [{ ...first, text: [marker, ...(Array.isArray(first.text) ? first.text : [first.text])] }, ...rest];
  }
  return [{ text: marker, margin: [0, 0, 0, 4] }, ...nodes];
}

interface Walked {
  nodes: PdfNode[];
  next: number;
}

/** The blocks from `start` up to the token of type `stop` (consumed), or to the end, inside `depth` quotes and lists. */
export function walkBlocks(tokens: readonly Token[], start: number, stop: string | null, context: PdfContext, depth = 0): Walked {
  const nodes: PdfNode[] = [];
  let i = start;
  while (i < tokens.length) {
    const token = tokens[i]!;
    if (token.type === stop) return { nodes, next: i + 1 };
    switch (token.type) {
      case "math_block":
        nodes.push(equationNode(token.content, true, context));
        i++;
        break;
      case "heading_open":
        nodes.push(headingNode(Number(token.tag.slice(1)), tokens[i + 1], context));
        i += 3;
        break;
      case "paragraph_open":
        nodes.push(...paragraphNodes(tokens[i + 1]!, context));
        i += 3;
        break;
      case "bullet_list_open":
      case "ordered_list_open": {
        const items: PdfNode[] = [];
        const close = token.type.replace("_open", "_close");
        const bullet = token.type === "bullet_list_open";
        const first = Number(token.attrGet("start")) || 1;
        const flat = depth >= INDENTED_LEVELS;
        i++;
        while (i < tokens.length && tokens[i]!.type !== close) {
          const item = walkBlocks(tokens, i + 1, "list_item_close", context, depth + 1);
          const marker = bullet ? "• " : `${first + items.length}. `;
          items.push({ stack: flat ? withMarker(item.nodes, marker) : item.nodes });
          i = item.next;
        }
        i++;
        const list: PdfNode = flat ? { stack: items } : bullet ? { ul: items } : { ol: items, start: first };
        nodes.push({ ...list, margin: [0, 2, 0, 9] });
        break;
      }
      case "blockquote_open": {
        const quote = walkBlocks(tokens, i + 1, "blockquote_close", context, depth + 1);
        nodes.push({ stack: quote.nodes, color: SECONDARY, margin: [depth < INDENTED_LEVELS ? 16 : 0, 5, 0, 8] });
        i = quote.next;
        break;
      }
      case "fence":
      case "code_block": {
        const code = token.content.replace(/\n$/, "");
        const runs = textRuns(code, context, {}, true);
        nodes.push({ text: runs.length > 0 ? runs : " ", fontSize: 9, background: CODE_BACKGROUND, margin: [0, 5, 0, 10] });
        i++;
        break;
      }
      case "table_open": {
        const table = tableRows(tokens, i, context);
        nodes.push(...tableNodes(table.rows, context));
        i = table.next;
        break;
      }
      case "hr":
        nodes.push({ text: "─".repeat(8), color: RULE, margin: [0, 6, 0, 10] });
        i++;
        break;
      default:
        i++;
    }
  }
  return { nodes, next: i };
}
