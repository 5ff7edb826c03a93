// A Markdown text as slide sections: a level-1 or level-2 heading opens a section; every
// other text is an entry of the section's body.
import { createMarkdown } from "../../shared/markdown-factory";
import { withoutControlCharacters } from "../../shared/control-characters";
import { inlineText, type InlineTextRules } from "./inline-text";

export interface Section {
  title: string;
  body: string;
}

const FIRST_TITLE = "Document";
const ENTRY_RULES: InlineTextRules = {
  images: true,
  hardBreaks: true,
  linkClose: (href) => (href ? ` (${href})` : ""),
};

export function presentationSections(text: string): Section[] {
  const sections: Section[] = [];
  let title = FIRST_TITLE;
  let entries: string[] = [];
  const close = () => {
    if (entries.length > 0 || title !== FIRST_TITLE || sections.length === 0) sections.push({ title, body: entries.join("\n\n") });
    entries = [];
  };
  const tokens = createMarkdown().parse(text, {});
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i]!;
    if (token.type === "heading_open" && (token.tag === "h1" || token.tag === "h2")) {
      if (entries.length > 0 || title !== FIRST_TITLE) close();
      title = withoutControlCharacters(tokens[i + 1]?.content ?? "") || "Section";
      i++; // the heading's own text is the title, not a body entry
    } else if (token.type === "inline") {
      entries.push(inlineText(token.children ?? [], ENTRY_RULES));
    } else if (token.type === "fence" || token.type === "code_block") {
      entries.push(withoutControlCharacters(token.content));
    }
  }
  close();
  return sections;
}

/** `text` in pieces of `size` code points; an empty text is one empty piece. */
export function codePointPieces(text: string, size: number): string[] {
  const points = [...text];
  const pieces: string[] = [];
  for (let start = 0; start < points.length; start += size) pieces.push(points.slice(start, start + size).join(""));
  return pieces.length > 0 ? pieces : [""];
}
