// Text and HTML files to Markdown, at once: text is escaped so that it stays literal, HTML is
// walked for its size first and then converted with its images kept.
import { utf8Length } from "../shared/conversion-budget";
import { htmlToMarkdown } from "../shared/html-to-markdown";
import { escapeMarkdownText } from "./escape-markdown-text";

export const TEXT_IMPORT_MAX_BYTES = 500_000;
export const HTML_MAX_NODES = 20_000;
export const HTML_MAX_DEPTH = 100;

const BYTE_ORDER_MARK = "\ufeff";

function checkHtmlComplexity(html: string): void {
  const template = document.createElement("template");
  template.innerHTML = html;
  const stack: [Node, number][] = [[template.content, 0]];
  let count = 0;
  for (let entry = stack.pop(); entry; entry = stack.pop()) {
    const [node, depth] = entry;
    count += 1;
    if (count > HTML_MAX_NODES || depth > HTML_MAX_DEPTH) {
      throw new Error("This HTML document is too complex to import.");
    }
    for (let child = node.lastChild; child; child = child.previousSibling) stack.push([child, depth + 1]);
  }
}

/** The Markdown of a TXT or HTML text; throws a user sentence. */
export function importMarkdown(text: string, kind: string): string {
  if (utf8Length(text) > TEXT_IMPORT_MAX_BYTES) throw new Error("Import supports files up to 500 kB.");
  if (kind === "txt") return escapeMarkdownText(text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text);
  if (kind !== "html") throw new Error("Choose a DOCX, TXT or HTML file.");
  checkHtmlComplexity(text);
  return htmlToMarkdown(text, true) ?? "";
}
