// The namespaces and names a DOCX package is read by, Transitional and Strict alike.

export const CONTENT_TYPES_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
export const PACKAGE_RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
export const WORDPROCESSING_NS = [
  "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
  "http://purl.oclc.org/ooxml/wordprocessingml/main",
] as const;
export const RELATIONSHIP_ATTRIBUTE_NS = [
  "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
  "http://purl.oclc.org/ooxml/officeDocument/relationships",
] as const;
export const MARKUP_COMPATIBILITY_NS = "http://schemas.openxmlformats.org/markup-compatibility/2006";
export const MAIN_DOCUMENT_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

export const INLINE_CODE_STYLE = "QuorvalexInlineCode";
// Fixed-pitch families by name: Courier and Consolas, and the "… Mono" families office suites
// and systems ship ("DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "FreeMono").
const MONOSPACE_FONTS = new Set(["consolas", "courier new", "courier", "menlo", "monaco", "lucida console", "lucida sans typewriter", "inconsolata"]);
const MONO_FAMILY = /mono(?:space(?:d)?)?$|\bmono\b|\bcode\b/i;

export function isMonospaceFont(name: string | null): boolean {
  if (name === null) return false;
  const family = name.trim().toLowerCase();
  return MONOSPACE_FONTS.has(family) || MONO_FAMILY.test(family);
}

/** An on/off property such as bold: present and not switched off. */
export function isSwitchedOn(value: string | null): boolean {
  return value === null || !["false", "0", "off"].includes(value);
}

/** A decimal integer within bounds, or null. */
export function boundedInteger(value: string | null, low: number, high: number): number | null {
  if (value === null || !/^\d+$/.test(value)) return null;
  const number = Number(value);
  return number >= low && number <= high ? number : null;
}
