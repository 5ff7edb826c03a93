// The grammar of HTML inside Markdown, with those of the style sheets and scripts inside HTML:
// the library's default for Markdown, in a chunk of its own.
import { html } from "@codemirror/lang-html";
import type { LanguageSupport } from "@codemirror/language";

export function htmlTagLanguage(): LanguageSupport {
  return html({ matchClosingTags: false });
}
