// The plain text of one inline token's children, as the workbook and the presentation keep
// it: text and code as written, breaks as line feeds, link targets in parentheses.
import type { Token } from "markdown-it";
import { withoutControlCharacters } from "../../shared/control-characters";

export interface InlineTextRules {
  /** An image gives its alt text. */
  images: boolean;
  hardBreaks: boolean;
  /** What a link with this target adds where it opens and where it closes. */
  linkOpen?: (href: string) => string;
  linkClose?: (href: string) => string;
}

export function inlineText(children: readonly Token[], rules: InlineTextRules): string {
  let text = "";
  const targets: string[] = [];
  for (const child of children) {
    switch (child.type) {
      case "text":
      case "code_inline":
        text += child.content;
        break;
      case "image":
        if (rules.images) text += child.content;
        break;
      case "softbreak":
        text += "\n";
        break;
      case "hardbreak":
        if (rules.hardBreaks) text += "\n";
        break;
      case "link_open": {
        const href = child.attrGet("href") ?? "";
        targets.push(href);
        text += rules.linkOpen?.(href) ?? "";
        break;
      }
      case "link_close":
        text += rules.linkClose?.(targets.pop() ?? "") ?? "";
        break;
    }
  }
  return withoutControlCharacters(text);
}
