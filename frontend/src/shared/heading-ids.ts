// Ids of headings, shared by everything that renders a document with link targets, so that
// "#notes" and "#source-page-3" reach the same heading in the preview and in exports.
import type MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";

const SOURCE_PAGE = /^Source page (\d+)$/;
const DROPPED = /[^\p{L}\p{M}\p{N}\s_-]/gu;

/** "source-page-N" for a heading "Source page N", otherwise null. */
export function sourcePageId(text: string): string | null {
  const digits = SOURCE_PAGE.exec(text)?.[1];
  return digits === undefined ? null : `source-page-${digits}`;
}

/** The id a heading's text asks for, before duplicates are numbered. */
export function headingSlug(text: string): string {
  const page = sourcePageId(text);
  if (page !== null) return page;
  const slug = text.toLowerCase().replace(DROPPED, "").trim().replace(/\s+/gu, "-");
  return slug === "" ? "section" : slug;
}

/** Hands out ids within one document: a taken id gets the first free "-1", "-2", ... */
export class HeadingIds {
  private readonly taken = new Set<string>();

  next(text: string): string {
    return this.take(headingSlug(text));
  }

  /** The same for a slug already worked out. */
  take(slug: string): string {
    let id = slug;
    for (let n = 1; this.taken.has(id); n++) id = `${slug}-${n}`;
    this.taken.add(id);
    return id;
  }
}

export function headingText(tokens: Token[], open: number): string {
  const inline = tokens[open + 1];
  return inline?.type === "inline" ? inline.content : "";
}

/** Adds the core rule that gives every heading its id and makes it focusable. */
export function headingAnchors(md: MarkdownIt): MarkdownIt {
  md.core.ruler.push("writer_heading_anchors", (state) => {
    const ids = new HeadingIds();
    state.tokens.forEach((token, index) => {
      if (token.type !== "heading_open") return;
      token.attrSet("id", ids.next(headingText(state.tokens, index)));
      token.attrSet("tabindex", "-1");
    });
    return true;
  });
  return md;
}

