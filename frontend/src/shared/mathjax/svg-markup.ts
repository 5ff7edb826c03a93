// The SVG inside MathJax's serialised output, its viewBox, its size attributes and its
// vertical offset.
import { cleanSvg, tagAttributes } from "./svg-cleaning";

function rawSvg(serialised: string): string | null {
  const start = serialised.indexOf("<svg");
  const end = serialised.lastIndexOf("</svg>");
  return start < 0 || end < start ? null : serialised.slice(start, end + "</svg>".length);
}

/**
 * The text from the first "<svg" to the end of the last "</svg>", cleaned of links, styles,
 * ids, classes and handlers; null without one or when it does not read as plain markup.
 */
export function svgMarkup(serialised: string): string | null {
  const svg = rawSvg(serialised);
  return svg === null ? null : cleanSvg(svg);
}

/**
 * How far the formula's baseline sits below the text's, in ex (negative: lower), as MathJax
 * put it into the style that `svgMarkup` removes; 0 when it gave none.
 */
export function svgVerticalAlign(serialised: string): number {
  const root = /^<svg((?:\s+[^\s"'>/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'))?)*)/.exec(rawSvg(serialised) ?? "");
  const style = tagAttributes(root?.[1] ?? "").find(([name]) => name === "style")?.[1] ?? "";
  const offset = /(?:^|;)\s*vertical-align:\s*(-?(?:\d+\.?\d*|\.\d+))ex\s*(?:;|$)/.exec(style);
  return offset ? Number(offset[1]) : 0;
}

/** Width and height of the first viewBox, in MathJax's units (1,000 to the em), or null unless it holds four finite numbers. */
export function viewBoxSize(svg: string): { width: number; height: number } | null {
  const box = /viewBox="([^"]*)"/.exec(svg)?.[1]?.trim().split(/\s+/).map(Number) ?? [];
  if (box.length !== 4 || !box.every(Number.isFinite)) return null;
  return { width: box[2]!, height: box[3]! };
}

/** `svg` with its first width and height attributes replaced. */
export function withSize(svg: string, width: string, height: string): string {
  return svg.replace(/width="[^"]*"/, `width="${width}"`).replace(/height="[^"]*"/, `height="${height}"`);
}
