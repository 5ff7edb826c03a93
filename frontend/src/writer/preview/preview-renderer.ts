// The preview's Markdown parser and its rendering of top-level blocks. Raw HTML stays text,
// only PNG and JPEG data URLs become images, and every block element that opens a source
// line carries that line, counted from the block's first line.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import type { RendererRule } from "markdown-it";
import { checkEmbeddedImage } from "../../shared/embedded-image";
import { imageAltText } from "../images/image-alt-text";
import { createMarkdown } from "../../shared/markdown-factory";
import { headingAnchors, headingText, sourcePageId } from "./heading-ids";
import { formulaKey, type FormulaMap } from "./formula-key";
import { PREVIEW_ID_PREFIX, type ImageMap, type PreviewBlock } from "./preview-messages";

interface RenderEnv {
  /** Zero-based first line of the block being rendered. */
  blockOffset: number;
  /** Source-page ids already given in this message. */
  sourceIds: Set<string>;
}

/** A text parsed once per message: its formulas are read from the same tokens. */
export interface ParsedText {
  tokens: Token[];
  env: RenderEnv;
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

export class PreviewRenderer {
  private readonly md: MarkdownIt;
  private inputs: MessageInputs = { formulas: new Map(), images: Object.create(null) };

  constructor() {
    this.md = headingAnchors(createMarkdown({ math: true, linkify: true }));
    this.installRules();
  }

  /** The token stream of `text`, rendered later by `render`. */
  parse(text: string): ParsedText {
    const env: RenderEnv = { blockOffset: 0, sourceIds: new Set() };
    return { tokens: this.md.parse(text, env), env };
  }

  /** Renders every top-level block of a parsed text. */
  render(parsed: ParsedText, formulas: FormulaMap, images: ImageMap): PreviewBlock[] {
    this.inputs = { formulas, images };
    const { tokens, env } = parsed;
    const blocks: PreviewBlock[] = [];
    let depth = 0;
    let start = 0;
    tokens.forEach((token, index) => {
      depth += token.nesting;
      if (depth !== 0) return;
      const slice = tokens.slice(start, index + 1);
      env.blockOffset = slice[0]!.map?.[0] ?? 0;
      blocks.push({ line: env.blockOffset, html: this.md.renderer.render(slice, this.md.options, env) });
      start = index + 1;
    });
    return blocks;
  }

  private installRules(): void {
    const rules = this.md.renderer.rules;
    const fallback: RendererRule = (tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options);

    for (const type of LINE_OPENERS) {
      const base = rules[type] ?? fallback;
      rules[type] = (tokens, idx, options, env: RenderEnv, self) => {
        const token = tokens[idx]!;
        if (token.map) token.attrSet("data-source-line", String(token.map[0] + 1 - env.blockOffset));
        if (type === "heading_open") {
          this.markSourcePage(tokens, idx, env);
          token.attrSet("id", PREVIEW_ID_PREFIX + token.attrGet("id"));
        }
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

  /** The first "Source page N" heading of a message always owns "source-page-N". */
  private markSourcePage(tokens: Token[], idx: number, env: RenderEnv): void {
    const id = sourcePageId(headingText(tokens, idx));
    if (id === null || env.sourceIds.has(id)) return;
    env.sourceIds.add(id);
    tokens[idx]!.attrSet("id", id);
    tokens[idx]!.attrSet("tabindex", "-1");
  }
}
