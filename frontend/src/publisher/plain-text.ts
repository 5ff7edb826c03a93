// The plain text of a Markdown article, for platforms that take pasted text rather than Markdown.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import { checkConversionBudget } from "../shared/conversion-budget";
import { createMarkdown } from "../shared/markdown-factory";

let parser: MarkdownIt | undefined;

interface OpenList {
  ordered: boolean;
  next: number;
}

function inlineText(children: readonly Token[]): string {
  let text = "";
  const links: Token[] = [];
  for (const child of children) {
    switch (child.type) {
      case "text":
      case "code_inline":
      case "image":
        text += child.content;
        break;
      case "softbreak":
      case "hardbreak":
        text += "\n";
        break;
      case "link_open":
        links.push(child);
        break;
      case "link_close": {
        const address = links.pop()?.attrGet("href");
        if (address) text += ` (${address})`;
        break;
      }
    }
  }
  return text;
}

/** Throws the conversion budget's sentence for a text over budget. */
export function markdownPlainText(markdown: string): string {
  checkConversionBudget(markdown);
  parser ??= createMarkdown();
  const lists: OpenList[] = [];
  let text = "";
  for (const token of parser.parse(markdown, {})) {
    switch (token.type) {
      case "inline":
        text += inlineText(token.children ?? []);
        break;
      case "fence":
      case "code_block":
        text += token.content;
        break;
      case "paragraph_close":
      case "heading_close":
      case "tr_close":
        text += "\n";
        break;
      case "td_close":
      case "th_close":
        text += "\t";
        break;
      case "bullet_list_open":
        lists.push({ ordered: false, next: 1 });
        break;
      case "ordered_list_open": {
        const start = Number(token.attrGet("start") ?? 1);
        lists.push({ ordered: true, next: start > 0 ? start : 1 });
        break;
      }
      case "bullet_list_close":
      case "ordered_list_close":
        lists.pop();
        break;
      case "list_item_open": {
        const list = lists[lists.length - 1];
        if (!list) break;
        text += "  ".repeat(lists.length - 1);
        text += list.ordered ? `${list.next++}. ` : "• ";
        break;
      }
    }
  }
  return text;
}
