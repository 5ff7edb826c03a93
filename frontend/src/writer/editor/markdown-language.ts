// The library's Markdown language support with its default options, re-parsing kept local to the
// edit. The grammars of HTML inside Markdown (with the style sheets and scripts inside that) are
// most of the language's code and nothing the first screen needs: they come in a chunk of their
// own when asked for, and every editor built before then re-parses with them once they have come.
import { commonmarkLanguage, markdownKeymap, pasteURLAsLink } from "@codemirror/lang-markdown";
import { foldService, Language, LanguageSupport, syntaxTree } from "@codemirror/language";
import { Compartment, Prec, type Extension } from "@codemirror/state";
import { keymap, ViewPlugin } from "@codemirror/view";
import type { SyntaxNode } from "@lezer/common";
import { parseCode, type MarkdownParser } from "@lezer/markdown";
import { linearHardBreak } from "./hard-break";
import { linearHtmlTag } from "./html-tag";
import { linearInlineCode } from "./inline-code";
import { linearLinkEnd, withLinearPairing } from "./inline-pairing";
import { linearLinkReference } from "./link-reference";
import { linearListNesting, withLinearListItems } from "./list-nesting";
import { withoutInlineInLongLines } from "./long-line-inline";
import { SplicedMarkdownParser } from "./spliced-markdown-parse";

function headingLevel(node: SyntaxNode): number | null {
  const level = /^(?:ATX|Setext)Heading(\d)$/.exec(node.name)?.[1];
  return level === undefined ? null : Number(level);
}

/** Blocks that a heading never holds: above one of them no heading can hold the line's end. */
const holdsNoHeading = new Set(["Paragraph", "Blockquote", "ListItem", "BulletList", "OrderedList", "Document"]);

/** A heading folds its section: the blocks after it up to the next heading of its level or above. */
const headingSections = foldService.of((state, start, end) => {
  let node: SyntaxNode | null = syntaxTree(state).resolveInner(end, -1);
  for (; node && node.from >= start && !holdsNoHeading.has(node.name); node = node.parent) {
    const level = headingLevel(node);
    if (level === null) continue;
    let last = node;
    for (let next = last.nextSibling; next && !((headingLevel(next) ?? Infinity) <= level); next = next.nextSibling) last = next;
    if (last.to > end) return { from: end, to: last.to };
  }
  return null;
});

/** What the library's `markdown()` gives with `htmlTagLanguage` set to `htmlTags`, or with no HTML grammar at all.
 * The editor offers no completion, so the library's completion of HTML tag names is left out. */
function languageSupport(htmlTags?: LanguageSupport): LanguageSupport {
  const base = withLinearListItems((commonmarkLanguage.parser as MarkdownParser)
    .configure([linearHardBreak, linearInlineCode, linearHtmlTag, linearLinkEnd, linearLinkReference, linearListNesting]));
  const parser = withoutInlineInLongLines(withLinearPairing(htmlTags ? base.configure(parseCode({ htmlParser: htmlTags.language.parser })) : base));
  const language = new Language(commonmarkLanguage.data, new SplicedMarkdownParser(parser, parser), [], commonmarkLanguage.name);
  return new LanguageSupport(language, [
    htmlTags?.support ?? [], headingSections, pasteURLAsLink, Prec.high(keymap.of(markdownKeymap)),
  ]);
}

let withoutHtml: LanguageSupport | undefined;
let withHtml: LanguageSupport | undefined;
let htmlLoad: Promise<void> | undefined;
/** Editors waiting for the HTML grammar. */
const waiting = new Set<(support: LanguageSupport) => void>();
const languageSlot = new Compartment();

/** Loads the grammars of HTML inside Markdown, once; every editor takes them when they have come. */
export function loadHtmlTagLanguage(): Promise<void> {
  htmlLoad ??= import("./html-tag-language").then(({ htmlTagLanguage }) => {
    const support = (withHtml = languageSupport(htmlTagLanguage()));
    for (const take of waiting) take(support);
    waiting.clear();
  });
  return htmlLoad;
}

/** The Markdown support: with the HTML grammar once it has come, else without it until it comes. */
export function markdownLanguageSupport(): Extension {
  if (withHtml) return withHtml;
  withoutHtml ??= languageSupport();
  return [
    languageSlot.of(withoutHtml),
    ViewPlugin.define((view) => {
      const take = (support: LanguageSupport) => view.dispatch({ effects: languageSlot.reconfigure(support) });
      waiting.add(take);
      return { destroy: () => waiting.delete(take) };
    }),
  ];
}
