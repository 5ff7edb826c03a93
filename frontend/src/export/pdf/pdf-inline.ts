// The runs of one inline token's children: marks, links and their targets, inline code,
// image captions. Formulas are cut out of them beforehand (withFormulas in pdf-blocks).
import type { Token } from "markdown-it";
import { imageCaptionText } from "../image-caption";
import { breakablePieces, sanitizePdfText } from "./pdf-text";
import { CODE_BACKGROUND, LINK, SECONDARY, type PdfContext, type PdfNode } from "./pdf-context";

export const ITALIC_UPRIGHT = "Italic emphasis uses the upright PDF font.";
export const IMAGE_CAPTIONS = "Images are exported as captions; no image files are loaded.";

const WEB_LINK = /^(?:https?|mailto):/i;
const SOURCE_PAGE_LINK = /^#(source-page-\d+)$/;

/** The runs of `text`, sanitised and cut into breakable pieces, each with `style`. */
export function textRuns(text: string, context: PdfContext, style: PdfNode = {}, code = false): PdfNode[] {
  return breakablePieces(sanitizePdfText(text, context.unsupported), code).map((piece) => ({ ...style, ...piece }));
}

/** The caption that stands for an image: its label, and its address unless that is a data URL. */
export function imageCaption(image: Token, context: PdfContext): PdfNode[] {
  context.warnings.add(IMAGE_CAPTIONS);
  return textRuns(imageCaptionText(image.content, image.attrGet("src") ?? ""), context, { color: SECONDARY });
}

export function inlineRuns(children: readonly Token[], context: PdfContext): PdfNode[] {
  const runs: PdfNode[] = [];
  let strong = 0;
  let emphasis = 0;
  let struck = 0;
  const targets: string[] = [];
  const style = (): PdfNode => {
    const marks: PdfNode = {};
    if (strong > 0) marks.bold = true;
    if (emphasis > 0) marks.italics = true;
    if (struck > 0) marks.decoration = "lineThrough";
    const target = targets.at(-1);
    const anchor = target && SOURCE_PAGE_LINK.exec(target)?.[1];
    if (anchor && context.anchors.has(anchor)) Object.assign(marks, { linkToDestination: anchor, color: LINK });
    else if (target && WEB_LINK.test(target)) Object.assign(marks, { link: target, color: LINK });
    return marks;
  };
  for (const child of children) {
    switch (child.type) {
      case "strong_open":
      case "strong_close":
        strong += child.nesting;
        break;
      case "em_open":
        context.warnings.add(ITALIC_UPRIGHT);
        emphasis++;
        break;
      case "em_close":
        emphasis--;
        break;
      case "s_open":
      case "s_close":
        struck += child.nesting;
        break;
      case "link_open":
        targets.push(child.attrGet("href") ?? "");
        break;
      case "link_close": {
        const target = targets.pop() ?? "";
        const anchor = SOURCE_PAGE_LINK.exec(target)?.[1];
        if (target !== "" && !(anchor && context.anchors.has(anchor))) runs.push(...textRuns(` (${target})`, context, { color: LINK }));
        break;
      }
      case "softbreak":
      case "hardbreak":
        runs.push({ text: "\n" });
        break;
      case "image":
        runs.push(...imageCaption(child, context));
        break;
      case "text":
        runs.push(...textRuns(child.content, context, style()));
        break;
      case "code_inline":
        runs.push(...textRuns(child.content, context, { ...style(), background: CODE_BACKGROUND, fontSize: 10 }, true));
        break;
    }
  }
  return runs.length > 0 ? runs : [{ text: "" }];
}
