// The web addresses in a text that the preview turns into links by themselves, found by the
// preview's own link finder, so converters can leave them as written.
import type MarkdownIt from "markdown-it";
import { createMarkdown } from "./markdown-factory";

let finder: MarkdownIt["linkify"] | undefined;

/**
 * The text with `escape` applied to all but the addresses with a scheme ("https://…"): the
 * preview reads those from the source as they stand, so a backslash there would join the
 * address and show.
 */
export function escapedOutsideAddresses(text: string, escape: (part: string) => string): string {
  if (!text.includes("://")) return escape(text);
  finder ??= createMarkdown({ linkify: true }).linkify;
  let out = "";
  let at = 0;
  for (const match of finder.match(text) ?? []) {
    if (!match.raw.includes("://")) continue;
    out += escape(text.slice(at, match.index)) + match.raw;
    at = match.lastIndex;
  }
  return out + escape(text.slice(at));
}
