// The library's Markdown language support, with re-parsing kept local to the edit.
import { markdown } from "@codemirror/lang-markdown";
import { Language, LanguageSupport } from "@codemirror/language";
import { SplicedMarkdownParser } from "./spliced-markdown-parse";

/** The Markdown support with its default options; its language parses through the splicing wrapper. */
export function markdownLanguageSupport(): LanguageSupport {
  const support = markdown();
  const { data, parser, name } = support.language;
  return new LanguageSupport(new Language(data, new SplicedMarkdownParser(parser), [], name), support.support);
}
