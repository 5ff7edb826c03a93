// The size budget of every Markdown text that is rendered, converted, exported, imported or
// published: 8 MiB in all, at most 1 MiB outside embedded figures and 6 MiB of figure data.
import type MarkdownIt from "markdown-it";
import { createMarkdown } from "./markdown-factory";
import { checkEmbeddedImage } from "./embedded-image";

export { checkEmbeddedImage, type ImageSize } from "./embedded-image";

export interface BudgetUsage {
  /** Length of the whole text in UTF-8 bytes. */
  bytes: number;
  /** `bytes` minus `imageBytes`. */
  textBytes: number;
  /** Characters of the data URLs of the counted figures. */
  imageBytes: number;
}

export const BUDGET_MAX_BYTES = 8_388_608;
export const BUDGET_MAX_TEXT_BYTES = 1_048_576;
export const BUDGET_MAX_IMAGE_BYTES = 6_291_456;
export const BUDGET_MAX_PIXELS = 64_000_000;
export const BUDGET_MAX_FIGURES = 100;

/** Every embedded figure's data URL holds this. */
export const EMBEDDED_MARK = "data:image/";

/** What a caller that follows a text through its edits already knows of it. */
export interface TextMeasure {
  /** `utf8Length` of the text. */
  bytes: number;
  /** Whether the text holds `EMBEDDED_MARK`. */
  embedded: boolean;
}

let parser: MarkdownIt | undefined;

/** UTF-8 length, with a lone surrogate counted as the three bytes of its replacement. */
export function utf8Length(text: string): number {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 0x80) continue;
    if (code < 0x800) {
      bytes += 1;
      continue;
    }
    // Three bytes, or four for a surrogate pair (whose second unit is already counted once).
    bytes += 2;
    if (code >= 0xd800 && code <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) i++;
    }
  }
  return bytes;
}

/** Throws one of the budget's sentences when `text` is too large; otherwise answers its usage. */
export function checkConversionBudget(text: string, known?: TextMeasure): BudgetUsage {
  if (text.length > BUDGET_MAX_BYTES) throw new Error("Documents support up to 8 MiB including embedded figures.");
  const bytes = known?.bytes ?? utf8Length(text);
  if (bytes > BUDGET_MAX_BYTES) throw new Error("Documents support up to 8 MiB including embedded figures.");
  // Without an embedded image there is no figure, so nothing needs parsing.
  const imageBytes = (known?.embedded ?? text.includes(EMBEDDED_MARK)) ? figureBytes(text) : 0;
  const textBytes = bytes - imageBytes;
  if (textBytes > BUDGET_MAX_TEXT_BYTES) {
    throw new Error("Conversion supports up to 1 MiB of text plus 6 MiB of embedded figures.");
  }
  return { bytes, textBytes, imageBytes };
}

/**
 * Total data-URL length of the figures: inline runs covering one source line that hold exactly
 * one image, written inline with an accepted data URL. Every other image counts as text.
 */
function figureBytes(text: string): number {
  parser ??= createMarkdown();
  const lines = text.split("\n");
  let imageBytes = 0;
  let pixels = 0;
  let figures = 0;
  for (const token of parser.parse(text, {})) {
    const map = token.map;
    const image = token.children?.length === 1 ? token.children[0]! : undefined;
    if (token.type !== "inline" || !map || map[1] - map[0] !== 1 || image?.type !== "image") continue;
    const src = image.attrGet("src") ?? "";
    if (!lines[map[0]]!.includes(`](${src}`)) continue;
    const size = checkEmbeddedImage(src);
    if (!size) continue;
    imageBytes += src.length;
    pixels += size.width * size.height;
    figures += 1;
    if (imageBytes > BUDGET_MAX_IMAGE_BYTES || pixels > BUDGET_MAX_PIXELS || figures > BUDGET_MAX_FIGURES) {
      throw new Error("Embedded figures exceed the document image budget.");
    }
  }
  return imageBytes;
}
