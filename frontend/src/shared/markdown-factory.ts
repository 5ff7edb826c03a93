// The one way the front end makes a markdown-it parser: the default preset with raw HTML
// always off, so document text never reaches the DOM as markup, and text nested beyond the
// parser's depth limit kept.
import MarkdownIt from "markdown-it";
import { keepDeepBlocks } from "./deep-blocks";
import { mathMarkup } from "./math-markup";

export interface MarkdownOptions {
  /** Recognise "$...$" and "$$...$$" as math_inline and math_block tokens. */
  math?: boolean;
  /** Turn bare web addresses into links. */
  linkify?: boolean;
}

export function createMarkdown(options: MarkdownOptions = {}): MarkdownIt {
  const md = keepDeepBlocks(new MarkdownIt("default", { html: false, linkify: options.linkify ?? false }));
  return options.math ? mathMarkup(md) : md;
}
