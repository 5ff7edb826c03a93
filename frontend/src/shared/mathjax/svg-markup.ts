// The SVG inside MathJax's serialised output, its viewBox and its size attributes.

/** The text from the first "<svg" to the end of the last "</svg>", or null without one. */
export function svgMarkup(serialised: string): string | null {
  const start = serialised.indexOf("<svg");
  const end = serialised.lastIndexOf("</svg>");
  return start < 0 || end < start ? null : serialised.slice(start, end + "</svg>".length);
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
