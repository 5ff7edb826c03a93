// The preview's Markdown parser and its rendering of top-level blocks. Raw HTML stays text,
// only PNG and JPEG data URLs become images, and every block element that opens a source
// line carries that line, counted from the block's first line.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";
import type { RendererRule } from "markdown-it";
import { checkEmbeddedImage } from "../../shared/embedded-image";
import { imageAltText } from "../images/image-alt-text";
import { createMarkdown } from "../../shared/markdown-factory";
import { HeadingIds, headingAnchors, headingSlug, headingText, sourcePageId } from "../../shared/heading-ids";
import { formulaKey, formulasInTokens, MAX_FORMULAS, type FormulaMap, type FormulaPair } from "./formula-key";
import { PreviewBlocks, type ParsedBlock } from "./preview-blocks";
import { PREVIEW_ID_PREFIX, type ImageMap, type PreviewBlock } from "./preview-messages";

interface RenderEnv {
  /** First line of the block being rendered, as its tokens count lines. */
  blockOffset: number;
}

/** A text parsed once per message: its formulas are read from the same tokens. */
export interface ParsedText {
  blocks: ParsedBlock[];
}

/** What the rendering of a block depends on besides its tokens, read once per block. */
interface BlockFacts {
  formulas: Map<string, FormulaPair>;
  headings: { index: number; slug: string; page: string | null }[];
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

function factsOf(tokens: Token[]): BlockFacts {
  const headings: BlockFacts["headings"] = [];
  tokens.forEach((token, index) => {
    if (token.type !== "heading_open") return;
    const text = headingText(tokens, index);
    headings.push({ index, slug: headingSlug(text), page: sourcePageId(text) });
  });
  return { formulas: formulasInTokens(tokens), headings };
}

function sameImages(a: ImageMap, b: ImageMap): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => Object.hasOwn(b, key) && a[key] === b[key]);
}

export class PreviewRenderer {
  private readonly md: MarkdownIt;
  private readonly blocks: PreviewBlocks;
  private inputs: MessageInputs = { formulas: new Map(), images: Object.create(null) };
  /** Kept with the tokens, which kept blocks share from one text to the next. */
  private readonly facts = new WeakMap<Token[], BlockFacts>();

  constructor() {
    this.md = headingAnchors(createMarkdown({ math: true, linkify: true }));
    this.blocks = new PreviewBlocks(this.md, (): RenderEnv => ({ blockOffset: 0 }));
    this.installRules();
  }

  /** The blocks of `text`, rendered later by `render`; blocks the edit left alone come from the previous text. */
  parse(text: string): ParsedText {
    return { blocks: this.blocks.parse(text) };
  }

  /** The distinct formulas of a parsed text, in order, at most 128. */
  formulaPairs(parsed: ParsedText): FormulaPair[] {
    const pairs = new Map<string, FormulaPair>();
    for (const block of parsed.blocks) {
      for (const [key, pair] of this.factsOf(block).formulas) {
        if (pairs.size === MAX_FORMULAS) return [...pairs.values()];
        if (!pairs.has(key)) pairs.set(key, pair);
      }
    }
    return [...pairs.values()];
  }

  /** Renders every top-level block of a parsed text; a block whose tokens and inputs are unchanged keeps its HTML. */
  render(parsed: ParsedText, formulas: FormulaMap, images: ImageMap): PreviewBlock[] {
    const imagesChanged = !sameImages(images, this.inputs.images);
    this.inputs = { formulas, images };
    const ids = this.headingIds(parsed.blocks);
    return parsed.blocks.map((block, index) => {
      const facts = this.factsOf(block);
      let inputs = `${ids[index]!.join(" ")}\u0000`;
      for (const key of facts.formulas.keys()) inputs += formulas.has(key) ? "1" : "0";
      if (block.html === undefined || block.inputs !== inputs || imagesChanged) {
        facts.headings.forEach(({ index: at }, n) => {
          block.tokens[at]!.attrSet("id", ids[index]![n]!);
          block.tokens[at]!.attrSet("tabindex", "-1");
        });
        const env: RenderEnv = { blockOffset: block.tokens[0]!.map?.[0] ?? 0 };
        block.html = this.md.renderer.render(block.tokens, this.md.options, env);
        block.inputs = inputs;
      }
      return { line: block.line, html: block.html };
    });
  }

  private factsOf(block: ParsedBlock): BlockFacts {
    let facts = this.facts.get(block.tokens);
    if (!facts) {
      facts = factsOf(block.tokens);
      this.facts.set(block.tokens, facts);
    }
    return facts;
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
   * The ids of every block's headings, numbered over the whole text (the parser numbered
   * only the part it parsed). The first "Source page N" heading of a message always owns
   * "source-page-N".
   */
  private headingIds(blocks: readonly ParsedBlock[]): string[][] {
    const ids = new HeadingIds();
    const sourceIds = new Set<string>();
    const none: string[] = [];
    return blocks.map((block) => {
      const { headings } = this.factsOf(block);
      if (headings.length === 0) return none;
      return headings.map(({ slug, page }) => {
        const id = ids.take(slug);
        if (page === null || sourceIds.has(page)) return id;
        sourceIds.add(page);
        return page;
      });
    });
  }
}
