// The markdown-it side of document images, in a chunk of its own: which relative images a
// text names, and the text with resolved images written in. Loaded on a document's first image.
import type MarkdownIt from "markdown-it";
import type { StateInline, Token } from "markdown-it";
import imageRule from "markdown-it/lib/rules_inline/image.mjs";
import { createMarkdown } from "../../shared/markdown-factory";
import { imageAltText } from "./image-alt-text";
import type { ImageMap } from "../preview/preview-messages";

const MAX_DOCUMENT_IMAGES = 16;

let parser: MarkdownIt | undefined;

function isRelativeImageReference(src: string): boolean {
  return src !== "" && !/^[a-z]+:/i.test(src) && !src.startsWith("/");
}

/** The distinct relative image references of a text, in order, at most 16. */
export function relativeReferences(text: string): string[] {
  const found = new Set<string>();
  for (const token of markdown().parse(text, {})) {
    for (const child of token.children ?? []) {
      const src = child.type === "image" ? (child.attrGet("src") ?? "") : "";
      if (isRelativeImageReference(src)) found.add(src);
    }
  }
  return [...found].slice(0, MAX_DOCUMENT_IMAGES);
}

interface Replacement {
  from: number;
  to: number;
  text: string;
}

function escapedAlt(alt: string): string {
  return alt.replace(/\\/g, "\\\\").replace(/([[\]])/g, "\\$1");
}

// A backslash before the closing quote would escape it, so backslashes are doubled too.
function quotedTitle(title: string): string {
  return ` "${title.replace(/\\/g, "\\\\").replace(/"/g, "&quot;")}"`;
}

function inlineImage(token: Token, url: string): string {
  const alt = imageAltText(token.children ?? []);
  const title = token.attrGet("title");
  return `![${escapedAlt(alt)}](${url}${title ? quotedTitle(title) : ""})`;
}

interface FoundImage {
  from: number;
  to: number;
  token: Token;
}

// While set, the inlining parser's image rule reports each image of this source text.
let collecting: { content: string; found: FoundImage[] } | null = null;

// A default parser whose image rule can also report where each image stands.
function markdown(): MarkdownIt {
  parser ??= createMarkdown().use((md) => {
    md.inline.ruler.at("image", (state: StateInline, silent: boolean) => {
      const from = state.pos;
      const matched = imageRule(state, silent);
      // An image inside another image's description is parsed from that description's text.
      if (matched && !silent && collecting && state.src === collecting.content) {
        collecting.found.push({ from, to: state.pos, token: state.tokens[state.tokens.length - 1]! });
      }
      return matched;
    });
  });
  return parser;
}

/** Where each image of `content` starts and ends, with its token, as the inline parser reads it. */
function imagesIn(md: MarkdownIt, content: string, env: object): FoundImage[] {
  collecting = { content, found: [] };
  try {
    md.parseInline(content, env);
    return collecting.found;
  } finally {
    collecting = null;
  }
}

/** `text` with every image of `images` written inline as its data URL. */
export function inlineImages(text: string, images: ImageMap): string {
  const md = markdown();
  const env = {};
  const tokens = md.parse(text, env);
  const lineStarts = [0];
  for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) lineStarts.push(i + 1);

  const replacements: Replacement[] = [];
  for (const token of tokens) {
    if (token.type !== "inline" || !token.map) continue;
    const blockStart = lineStarts[token.map[0]] ?? text.length;
    const blockEnd = lineStarts[token.map[1]] ?? text.length;
    const offset = text.slice(blockStart, blockEnd).indexOf(token.content);
    if (offset < 0) continue;
    const runStart = blockStart + offset;
    for (const image of imagesIn(md, token.content, env)) {
      const url = images[image.token.attrGet("src") ?? ""];
      if (url === undefined) continue;
      replacements.push({ from: runStart + image.from, to: runStart + image.to, text: inlineImage(image.token, url) });
    }
  }
  let result = text;
  for (const { from, to, text: replacement } of replacements.sort((a, b) => b.from - a.from)) {
    result = result.slice(0, from) + replacement + result.slice(to);
  }
  return result;
}
