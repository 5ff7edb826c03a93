// "html": one standalone page that needs nothing from outside: formulas as MathML, images
// only as data URLs, and a security policy of its own so that a saved page runs no script.
import katex from "katex";
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import { checkEmbeddedImage } from "../../shared/embedded-image";
import { withoutControlCharacters } from "../../shared/control-characters";
import { headingAnchors } from "../../shared/heading-ids";
import { isRefusedTex } from "../../shared/mathjax/tex-limits";
import { createMarkdown } from "../../shared/markdown-factory";
import type { FormatWriter } from "../format-writers";
import { imageCaptionText } from "../image-caption";

const FALLBACK_SOURCE_MAX = 400;

const PAGE_POLICY = "default-src 'none'; img-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";
const PAGE_STYLE =
  "body{max-width:760px;margin:48px auto;padding:0 28px;color:#292e2a;background:#fbfaf7;font:18px/1.8 Georgia,serif}" +
  "pre{white-space:pre-wrap}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:8px}img{max-width:100%}";
const PAGE_START =
  '<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">' +
  `<meta http-equiv="Content-Security-Policy" content="${PAGE_POLICY}">` +
  `<title>Quorvalex document</title><style>${PAGE_STYLE}</style></head><body>`;
const PAGE_END = "</body></html>";

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (character) => ESCAPES[character]!);
}

function formulaForReview(tex: string): string {
  const source = escapeHtml(withoutControlCharacters(tex.slice(0, FALLBACK_SOURCE_MAX)));
  return `<span class="math-error" role="note">Formula needs review: <code>${source}</code></span>`;
}

// KaTeX has no eqnarray, which papers use most: its three columns are an array's, right, centre and left.
const EQNARRAY = /\\(begin|end)\{eqnarray\*?\}/g;

function katexSource(tex: string): string {
  return tex.replace(EQNARRAY, (_, edge: string) => (edge === "begin" ? "\\begin{array}{rcl}" : "\\end{array}"));
}

export function formulaMathMl(tex: string, displayMode: boolean): string {
  // KaTeX draws a refused link command as red text; such a formula is kept for review instead.
  if (isRefusedTex(tex)) return formulaForReview(tex);
  try {
    return katex.renderToString(katexSource(tex), {
      displayMode,
      output: "mathml",
      throwOnError: true,
      trust: false,
      strict: "error",
      maxExpand: 200,
      maxSize: 20,
    });
  } catch {
    return formulaForReview(tex);
  }
}

function labelText(tokens: Token[]): string {
  return tokens.map((token) => (token.children ? labelText(token.children) : token.content)).join("");
}

function image(tokens: Token[], index: number): string {
  const token = tokens[index]!;
  const source = token.attrGet("src") ?? "";
  const label = labelText(token.children ?? []);
  // A data URL that is PNG or JPEG in form but broken fails the export with its sentence.
  if (checkEmbeddedImage(source)) return `<img src="${escapeHtml(source)}" alt="${escapeHtml(label)}">`;
  return escapeHtml(imageCaptionText(label, source));
}

let parser: MarkdownIt | undefined;

function pageParser(): MarkdownIt {
  if (parser) return parser;
  const md = headingAnchors(createMarkdown({ math: true }));
  md.renderer.rules.math_inline = (tokens, index) => formulaMathMl(tokens[index]!.content, false);
  md.renderer.rules.math_block = (tokens, index) =>
    `<div class="math-display">${formulaMathMl(tokens[index]!.content, true)}</div>\n`;
  md.renderer.rules.image = image;
  parser = md;
  return md;
}

export function htmlPage(text: string): string {
  return PAGE_START + pageParser().render(text) + PAGE_END;
}

export const writeHtml: FormatWriter = (text) => new TextEncoder().encode(htmlPage(text));
