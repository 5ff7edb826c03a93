// The plain text of an image's description. markdown-it's own helper skips escaped
// characters and code inside a description, so "a \] b" would lose its bracket.
import type { Token } from "markdown-it";

export function imageAltText(tokens: readonly Token[]): string {
  let text = "";
  for (const token of tokens) {
    switch (token.type) {
      case "text":
      case "text_special":
      case "code_inline":
      case "math_inline":
        text += token.content;
        break;
      case "image":
        text += imageAltText(token.children ?? []);
        break;
      case "softbreak":
      case "hardbreak":
        text += "\n";
        break;
    }
  }
  return text;
}
