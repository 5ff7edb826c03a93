// The preview's Markdown parser and its rendering of top-level blocks. Raw HTML stays text,
// only PNG and JPEG data URLs become images, and every block element that opens a source
// line carries that line, counted from the block's first line.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import type { RendererRule } from "markdown-it";
import { checkEmbeddedImage } from "../../shared/embedded-image";
import { imageAltText } from "../images/image-alt-text";
import { createMarkdown } from "../../shared/markdown-factory";
import { HeadingIds, headingAnchors, headingText, sourcePageId } from "../../shared/heading-ids";
import { formulaKey, type FormulaMap } from "./formula-key";
import { PreviewBlocks, type ParsedBlock } from "./preview-blocks";
import { PREVIEW_ID_PREFIX, type ImageMap, type PreviewBlock } from "./preview-messages";

interface RenderEnv {
  /** First line of the block being rendered, as its tokens count lines. */
  blockOffset: number;
}

/** A text parsed once per message: its formulas are read from the same tokens. */
export interface ParsedText {
  blocks: ParsedBlock[];
  tokens: Token[];
}

/** What one message renders with. */
interface MessageInputs {
  formulas: FormulaMap;
  images: ImageMap;
}

const LINE_OPENERS = [
  "heading_open",
  "paragraph_open",
  "bullet_list_open",
  "ordered_list_open",
  "blockquote_open",
  "table_open",
] as const;

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function imageSource(src: string, images: ImageMap): string | null {
  const source = Object.hasOwn(images, src) ? images[src]! : src;
  try {
    return checkEmbeddedImage(source) ? source : null;
  } catch {
    return null;
  }
}

function formulaHtml(inputs: MessageInputs, tex: string, display: boolean): string {
  const formula = inputs.formulas.get(formulaKey(tex, display));
  if (!formula) {
    return `<span class="math-error" role="note">Formula needs review: <code>${escapeHtml(tex)}</code></span>`;
  }
  if (display) return `<div class="math-display">${formula.svg}</div>\n`;
  // The SVG carries no style of its own: its baseline offset goes on the wrapper.
  return `<span class="math-inline" style="vertical-align: ${formula.verticalAlign}px">${formula.svg}</span>`;
}

/** The formulas of a block: their keys, in order. */
function blockFormulas(tokens: readonly Token[]): string[] {
  const keys: string[] = [];
  for (const token of tokens) {
    if (token.type === "math_block") keys.push(formulaKey(token.content, true));
    for (const child of token.children ?? []) {
      if (child.type === "math_inline") keys.push(formulaKey(child.content, false));
    }
  }
  return keys;
}

export class PreviewRenderer {
  private readonly md: MarkdownIt;
  private readonly blocks: PreviewBlocks;
  private inputs: MessageInputs = { formulas: new Map(), images: Object.create(null) };
  private imagesKey = "{}";

  constructor() {
    this.md = headingAnchors(createMarkdown({ math: true, linkify: true }));
    this.blocks = new PreviewBlocks(this.md, (): RenderEnv => ({ blockOffset: 0 }));
    this.installRules();
  }

  /** The blocks of `text`, rendered later by `render`; blocks the edit left alone come from the previous text. */
  parse(text: string): ParsedText {
    const blocks = this.blocks.parse(text);
    return { blocks, tokens: blocks.flatMap((block) => block.tokens) };
  }

  /** Renders every top-level block of a parsed text; a block whose tokens and inputs are unchanged keeps its HTML. */
  render(parsed: ParsedText, formulas: FormulaMap, images: ImageMap): PreviewBlock[] {
    this.inputs = { formulas, images };
    const imagesKey = JSON.stringify(images);
    const imagesChanged = imagesKey !== this.imagesKey;
    this.imagesKey = imagesKey;
    const ids = this.headingIds(parsed.blocks);
    return parsed.blocks.map((block, index) => {
      const present = blockFormulas(block.tokens).map((key) => (formulas.has(key) ? "1" : "0")).join("");
      const inputs = `${ids[index]}\u0000${present}`;
      if (block.html === undefined || block.inputs !== inputs || imagesChanged) {
        const env: RenderEnv = { blockOffset: block.tokens[0]!.map?.[0] ?? 0 };
        block.html = this.md.renderer.render(block.tokens, this.md.options, env);
        block.inputs = inputs;
      }
      return { line: block.line, html: block.html };
    });
  }

  private installRules(): void {
    const rules = this.md.renderer.rules;
    const fallback: RendererRule = (tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options);

    for (const type of LINE_OPENERS) {
      const base = rules[type] ?? fallback;
      rules[type] = (tokens, idx, options, env: RenderEnv, self) => {
        const token = tokens[idx]!;
        if (token.map) token.attrSet("data-source-line", String(token.map[0] + 1 - env.blockOffset));
        // The id pass leaves the plain id on the token; the prefix goes on at each render.
        if (type === "heading_open") token.attrSet("id", PREVIEW_ID_PREFIX + token.attrGet("id"));
        return base(tokens, idx, options, env, self);
      };
    }

    const link = rules.link_open ?? fallback;
    rules.link_open = (tokens, idx, options, env, self) => {
      tokens[idx]!.attrSet("rel", "noreferrer noopener");
      return link(tokens, idx, options, env, self);
    };

    rules.image = (tokens, idx) => {
      const token = tokens[idx]!;
      const alt = imageAltText(token.children ?? []);
      const src = imageSource(token.attrGet("src") ?? "", this.inputs.images);
      if (src === null) {
        return `<span class="image-placeholder">[Image unavailable: ${escapeHtml(alt)} — check its path or insert a PNG/JPEG]</span>`;
      }
      const title = token.attrGet("title");
      const titleAttr = title ? ` title="${escapeHtml(title)}"` : "";
      return `<img src="${escapeHtml(src)}" alt="${escapeHtml(alt)}"${titleAttr} loading="lazy">`;
    };

    rules.math_inline = (tokens, idx) => formulaHtml(this.inputs, tokens[idx]!.content, false);
    rules.math_block = (tokens, idx) => formulaHtml(this.inputs, tokens[idx]!.content, true);
  }

  /**
   * Gives every heading of the text its id, numbered over the whole text (the parser numbered
   * only the part it parsed), and answers the ids of each block. The first "Source page N"
   * heading of a message always owns "source-page-N".
   */
  private headingIds(blocks: readonly ParsedBlock[]): string[] {
    const ids = new HeadingIds();
    const sourceIds = new Set<string>();
    return blocks.map(({ tokens }) => {
      const given: string[] = [];
      tokens.forEach((token, index) => {
        if (token.type !== "heading_open") return;
        const text = headingText(tokens, index);
        let id = ids.next(text);
        const page = sourcePageId(text);
        if (page !== null && !sourceIds.has(page)) {
          sourceIds.add(page);
          id = page;
        }
        token.attrSet("id", id);
        token.attrSet("tabindex", "-1");
        given.push(id);
      });
      return given.join(" ");
    });
  }
}
