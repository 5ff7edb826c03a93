// What the preview shows of a Markdown text: parsed by the same markdown-it setup the
// preview uses (mathematics and bare links on), reduced to its visible text, with the
// bold and italic spans and link targets it recognised.
import type { Token } from "markdown-it";
import { createMarkdown } from "../../src/shared/markdown-factory";

export interface PreviewText {
  /** Visible text, blocks separated by line breaks, formulas as their TeX. */
  text: string;
  strong: string[];
  emphasis: string[];
  links: string[];
  formulas: string[];
}

const parser = createMarkdown({ math: true, linkify: true });

export function previewText(markdown: string): PreviewText {
  const out: PreviewText = { text: "", strong: [], emphasis: [], links: [], formulas: [] };
  const open: { kind: "strong" | "emphasis"; from: number }[] = [];
  const inline = (tokens: Token[]) => {
    for (const token of tokens) {
      switch (token.type) {
        case "text":
        case "code_inline":
          out.text += token.content;
          break;
        case "math_inline":
          out.text += token.content;
          out.formulas.push(token.content);
          break;
        case "softbreak":
        case "hardbreak":
          out.text += "\n";
          break;
        case "image":
          out.text += token.content;
          break;
        case "link_open":
          out.links.push(token.attrGet("href") ?? "");
          break;
        case "strong_open":
        case "em_open":
          open.push({ kind: token.type === "strong_open" ? "strong" : "emphasis", from: out.text.length });
          break;
        case "strong_close":
        case "em_close": {
          const span = open.pop()!;
          out[span.kind].push(out.text.slice(span.from));
          break;
        }
      }
    }
  };
  for (const token of parser.parse(markdown, {})) {
    if (token.type === "inline") inline(token.children ?? []);
    else if (token.type === "fence" || token.type === "code_block") out.text += token.content;
    else if (token.type === "math_block") {
      out.text += token.content;
      out.formulas.push(token.content);
    } else if (token.type === "hr") out.text += "---";
    if (token.block && token.nesting <= 0 && !out.text.endsWith("\n")) out.text += "\n";
  }
  return out;
}

const MARKERS = ["**", "*", "`", "[", "](", "\\", "~~", "$"];

/** The Markdown markers the preview shows as text that `source` (the document's own text) lacks. */
export function literalMarkers(markdown: string, source: string): string[] {
  const shown = previewText(markdown).text;
  return MARKERS.filter((marker) => shown.includes(marker) && !source.includes(marker));
}

export interface PreviewMarks {
  /** Visible text of the inline content, formulas and code as their text. */
  text: string;
  /** Per UTF-16 unit of `text`: inside strong, inside emphasis. */
  bold: boolean[];
  italic: boolean[];
}

/** Each visible character of a one-paragraph Markdown text with the marks the preview gives it. */
export function previewMarks(markdown: string): PreviewMarks {
  const out: PreviewMarks = { text: "", bold: [], italic: [] };
  let strong = 0;
  let emphasis = 0;
  const add = (text: string) => {
    out.text += text;
    for (let k = 0; k < text.length; k++) {
      out.bold.push(strong > 0);
      out.italic.push(emphasis > 0);
    }
  };
  for (const token of parser.parse(markdown, {})) {
    if (token.type !== "inline") continue;
    for (const child of token.children ?? []) {
      if (child.type === "strong_open" || child.type === "strong_close") strong += child.nesting;
      else if (child.type === "em_open" || child.type === "em_close") emphasis += child.nesting;
      else if (["text", "code_inline", "math_inline"].includes(child.type)) add(child.content);
      else if (child.type === "softbreak" || child.type === "hardbreak") add("\n");
    }
  }
  return out;
}

/** The cells of each table the preview shows, row by row, as their visible text. */
export function previewTables(markdown: string): string[][][] {
  const tables: string[][][] = [];
  let inTable = false;
  for (const token of parser.parse(markdown, {})) {
    if (token.type === "table_open" || token.type === "table_close") inTable = token.nesting > 0;
    if (token.type === "table_open") tables.push([]);
    else if (token.type === "tr_open") tables.at(-1)!.push([]);
    else if (token.type === "inline" && inTable) tables.at(-1)!.at(-1)!.push(previewText(token.content).text.trim());
  }
  return tables;
}
