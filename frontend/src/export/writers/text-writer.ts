// "txt": the document flattened to its words, link addresses in parentheses, table cells
// ended by tabs and list items numbered or bulleted.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import { createMarkdown } from "../../shared/markdown-factory";
import type { FormatWriter } from "../format-writers";

interface OpenList {
  ordered: boolean;
  next: number;
}

let parser: MarkdownIt | undefined;

function inlineText(children: Token[]): string {
  let out = "";
  let href = "";
  for (const child of children) {
    switch (child.type) {
      case "text":
      case "code_inline":
      case "image":
        out += child.content;
        break;
      case "softbreak":
      case "hardbreak":
        out += "\n";
        break;
      case "link_open":
        href = child.attrGet("href") ?? "";
        break;
      case "link_close":
        if (href !== "") out += ` (${href})`;
        break;
    }
  }
  return out;
}

function listMarker(lists: OpenList[]): string {
  const list = lists[lists.length - 1];
  const indent = "  ".repeat(Math.max(0, lists.length - 1));
  if (!list) return indent;
  return indent + (list.ordered ? `${list.next++}. ` : "\u2022 ");
}

export function plainText(text: string): string {
  parser ??= createMarkdown();
  const lists: OpenList[] = [];
  let out = "";
  for (const token of parser.parse(text, {})) {
    switch (token.type) {
      case "inline":
        out += inlineText(token.children ?? []);
        break;
      case "fence":
      case "code_block":
        out += token.content;
        break;
      case "paragraph_close":
      case "heading_close":
      case "tr_close":
        out += "\n";
        break;
      case "th_close":
      case "td_close":
        out += "\t";
        break;
      case "bullet_list_open":
        lists.push({ ordered: false, next: 1 });
        break;
      case "ordered_list_open":
        // A start of 0 counts as 1.
        lists.push({ ordered: true, next: Number(token.attrGet("start") ?? 1) || 1 });
        break;
      case "bullet_list_close":
      case "ordered_list_close":
        lists.pop();
        break;
      case "list_item_open":
        out += listMarker(lists);
        break;
    }
  }
  return out;
}

export const writeText: FormatWriter = (text) => new TextEncoder().encode(plainText(text));
