// Colours of the Markdown source, taken from the page's palette so they follow the colour
// mode and theme; CodeMirror's own default is written for a light page.
import { HighlightStyle } from "@codemirror/language";
import { tags } from "@lezer/highlight";

export const writerHighlightStyle = HighlightStyle.define([
  { tag: tags.heading, fontWeight: "bold", color: "var(--accent-strong)" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.strong, fontWeight: "bold" },
  { tag: tags.strikethrough, textDecoration: "line-through" },
  { tag: [tags.link, tags.url], color: "var(--accent)", textDecoration: "underline" },
  { tag: [tags.processingInstruction, tags.meta, tags.contentSeparator, tags.labelName], color: "var(--muted)" },
  { tag: [tags.quote, tags.comment], color: "var(--muted)", fontStyle: "italic" },
  { tag: [tags.monospace, tags.string, tags.character, tags.escape, tags.atom, tags.special(tags.string)], color: "var(--accent-strong)" },
  { tag: tags.invalid, color: "var(--danger-text)" },
]);
