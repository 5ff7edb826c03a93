// The words of a text with Markdown's markup and list markers taken away, so imported
// Markdown can be compared word for word with an office suite's own plain-text export.

const LINK_TARGET = /\]\([^)\s]*\)/g;
const MARKUP = /[*#|[\]`]/g;
// A list number, or a bullet or rule of any glyph: no letter or digit in it.
const MARKER = /^(?:\d+\.|[^\p{L}\p{N}]+)$/u;

export function plainWords(text: string): string[] {
  return text
    .replace(/^\uFEFF/, "")
    .replace(LINK_TARGET, "")
    .replace(/\\(.)/g, "$1")
    .replace(MARKUP, "")
    .split(/\s+/)
    .filter((word) => word !== "" && !MARKER.test(word));
}
