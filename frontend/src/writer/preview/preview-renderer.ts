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
import { PreviewBlocks, type ParsedBlock, type ParsedRegion } from "./preview-blocks";
import { PREVIEW_ID_PREFIX, type ImageMap, type PreviewBlock } from "./preview-messages";
import type { TextEdit } from "./text-difference";

interface RenderEnv {
  /** First line of the block being rendered, as its tokens count lines. */
  blockOffset: number;
}

/** A text parsed once per message: its formulas are read from the same tokens. */
export interface ParsedText {
  blocks: ParsedBlock[];
  /** What changed since the text rendered last; absent when that is unknown. */
  region?: ParsedRegion;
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

/** The formula keys of some blocks in order, each block's once. */
function formulaRun(blocks: readonly ParsedBlock[], facts: (block: ParsedBlock) => BlockFacts): string[] {
  return blocks.flatMap((block) => [...facts(block).formulas.keys()]);
}

/** The heading slugs (and source-page ids) of some blocks in order. */
function headingRun(blocks: readonly ParsedBlock[], facts: (block: ParsedBlock) => BlockFacts): string[] {
  return blocks.flatMap((block) => facts(block).headings.map(({ slug, page }) => `${slug}\u0000${page ?? ""}`));
}

function sameRun(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((item, index) => item === b[index]);
}

/** The block as answered: the same object while its line and HTML stay. */
function shown(block: ParsedBlock): PreviewBlock {
  const last = block.shown;
  if (last && last.line === block.line && last.html === block.html) return last;
  block.shown = { line: block.line, html: block.html! };
  return block.shown;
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
  /** Whether the last parse was rendered, so that the next parse's region counts from it. */
  private rendered = false;
  private parses = 0;
  /** The formulas of a parse, kept for the next parse when its edit left them alone. */
  private pairs: { parse: number; list: FormulaPair[] } | null = null;
  /** How many blocks of the text rendered last hold each formula. */
  private formulaUses = new Map<string, number>();

  constructor() {
    this.md = headingAnchors(createMarkdown({ math: true, linkify: true }));
    this.blocks = new PreviewBlocks(this.md, (): RenderEnv => ({ blockOffset: 0 }));
    this.installRules();
  }

  /** The blocks of `text`, rendered later by `render`; blocks the edit left alone come from the previous text. */
  parse(text: string, edit?: TextEdit): ParsedText {
    const { blocks, region } = this.blocks.parse(text, edit);
    const follows = this.rendered;
    this.rendered = false;
    this.parses++;
    return { blocks, region: follows ? region : undefined };
  }

  /** The distinct formulas of a parsed text, in order, at most 128. */
  formulaPairs(parsed: ParsedText): FormulaPair[] {
    const kept = this.pairs?.parse === this.parses - 1 && parsed.region && this.sameFormulas(parsed.region, parsed.blocks);
    if (!kept) this.pairs = { parse: this.parses, list: this.collectPairs(parsed.blocks) };
    this.pairs!.parse = this.parses;
    return this.pairs!.list;
  }

  private collectPairs(blocks: readonly ParsedBlock[]): FormulaPair[] {
    const pairs = new Map<string, FormulaPair>();
    for (const block of blocks) {
      for (const [key, pair] of this.factsOf(block).formulas) {
        if (pairs.size === MAX_FORMULAS) return [...pairs.values()];
        if (!pairs.has(key)) pairs.set(key, pair);
      }
    }
    return [...pairs.values()];
  }

  /**
   * Renders every top-level block of a parsed text; a block whose tokens and inputs are
   * unchanged keeps its HTML. When only the parse's changed region can render differently
   * (same images, same headings and formulas around it), the blocks outside it are not looked at.
   */
  render(parsed: ParsedText, formulas: FormulaMap, images: ImageMap): PreviewBlock[] {
    const imagesChanged = !sameImages(images, this.inputs.images);
    const before = this.inputs.formulas;
    this.inputs = { formulas, images };
    this.countFormulaUses(parsed);
    const region =
      !imagesChanged && parsed.region && this.onlyRegionChanges(parsed.region, parsed.blocks, before) ? parsed.region : null;
    const ids = region ? this.regionIds(region, parsed.blocks) : this.headingIds(parsed.blocks);
    const first = region ? region.at : 0;
    const last = region ? region.at + region.count : parsed.blocks.length;
    for (let index = first; index < last; index++) this.renderBlock(parsed.blocks[index]!, ids[index - first]!, imagesChanged);
    this.rendered = true;
    return parsed.blocks.map(shown);
  }

  private renderBlock(block: ParsedBlock, ids: string[], imagesChanged: boolean): void {
    const facts = this.factsOf(block);
    let inputs = `${ids.join(" ")}\u0000`;
    for (const key of facts.formulas.keys()) inputs += this.inputs.formulas.has(key) ? "1" : "0";
    if (block.html !== undefined && block.inputs === inputs && !imagesChanged) return;
    facts.headings.forEach(({ index: at }, n) => {
      block.tokens[at]!.attrSet("id", ids[n]!);
      block.tokens[at]!.attrSet("tabindex", "-1");
    });
    const env: RenderEnv = { blockOffset: block.tokens[0]!.map?.[0] ?? 0 };
    block.html = this.md.renderer.render(block.tokens, this.md.options, env);
    block.inputs = inputs;
    block.ids = ids;
  }

  private regionBlocks(region: ParsedRegion, blocks: readonly ParsedBlock[]): ParsedBlock[] {
    return blocks.slice(region.at, region.at + region.count);
  }

  /** The region's formulas are those of the blocks it replaced. */
  private sameFormulas(region: ParsedRegion, blocks: readonly ParsedBlock[]): boolean {
    const facts = (block: ParsedBlock) => this.factsOf(block);
    return sameRun(formulaRun(region.removed, facts), formulaRun(this.regionBlocks(region, blocks), facts));
  }

  private countFormulaUses(parsed: ParsedText): void {
    const count = (block: ParsedBlock, by: number) => {
      for (const key of this.factsOf(block).formulas.keys()) {
        const uses = (this.formulaUses.get(key) ?? 0) + by;
        if (uses === 0) this.formulaUses.delete(key);
        else this.formulaUses.set(key, uses);
      }
    };
    const { region } = parsed;
    if (!region) this.formulaUses.clear();
    for (const block of region ? region.removed : []) count(block, -1);
    for (const block of region ? this.regionBlocks(region, parsed.blocks) : parsed.blocks) count(block, 1);
  }

  /**
   * Blocks outside the region render as before when the headings in it are as they were (so
   * every id stays) and no formula of theirs was converted then and is not now, or the reverse.
   */
  private onlyRegionChanges(region: ParsedRegion, blocks: readonly ParsedBlock[], before: FormulaMap): boolean {
    const inside = this.regionBlocks(region, blocks);
    const facts = (block: ParsedBlock) => this.factsOf(block);
    if (!sameRun(headingRun(region.removed, facts), headingRun(inside, facts))) return false;
    if (region.removed.some((block) => block.ids === undefined)) return false;
    const now = this.inputs.formulas;
    if (now === before) return true;
    const usedOutside = (key: string) =>
      (this.formulaUses.get(key) ?? 0) > inside.filter((block) => facts(block).formulas.has(key)).length;
    for (const key of now.keys()) if (!before.has(key) && usedOutside(key)) return false;
    for (const key of before.keys()) if (!now.has(key) && usedOutside(key)) return false;
    return true;
  }

  /** The ids of the region's blocks: the ids its removed blocks had, in the same order. */
  private regionIds(region: ParsedRegion, blocks: readonly ParsedBlock[]): string[][] {
    const old = region.removed.flatMap((block) => block.ids!);
    let next = 0;
    return this.regionBlocks(region, blocks).map((block) => this.factsOf(block).headings.map(() => old[next++]!));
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
