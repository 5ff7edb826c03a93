// Formulas as the PDF draws them: display formulas centred, inline ones each on a line of
// their own between the runs around them, a refused one as its TeX.
import type { Token } from "markdown-it";
import { inlineRuns, textRuns } from "./pdf-inline";
import { TALLEST, type PdfContext, type PdfNode } from "./pdf-context";

export const INLINE_EQUATIONS = "Inline equations use separate lines in PDF to preserve their notation.";
export const EQUATION_KEPT = "An unsupported equation is kept as TeX source.";

/** A formula as its drawing, scaled into `room` points of width and the tallest a figure may be. */
export function equationNode(tex: string, display: boolean, context: PdfContext, room = context.width): PdfNode {
  try {
    if (!context.equation) throw new Error("no equation renderer");
    const { svg, width, height } = context.equation(tex, display);
    const scale = Math.min(1, room / width, TALLEST / height);
    const node: PdfNode = { svg, width: width * scale, height: height * scale };
    return display ? { ...node, alignment: "center", margin: [0, 8, 0, 12] } : { ...node, alignment: "left", margin: [0, 2, 0, 4] };
  } catch {
    context.warnings.add(EQUATION_KEPT);
    const mark = display ? "$$" : "$";
    return { text: textRuns(mark + tex + mark, context), margin: [0, 4, 0, 8] };
  }
}

/**
 * The children of an inline token cut at their inline formulas: the runs between them as
 * `text` makes them and each formula drawn on a line of its own; null without a formula.
 */
export function withFormulas(children: readonly Token[], context: PdfContext, text: (runs: PdfNode[]) => PdfNode, room = context.width): PdfNode[] | null {
  if (!children.some((child) => child.type === "math_inline")) return null;
  context.warnings.add(INLINE_EQUATIONS);
  const nodes: PdfNode[] = [];
  let since: Token[] = [];
  const flush = () => {
    if (since.length > 0) nodes.push(text(inlineRuns(since, context)));
    since = [];
  };
  for (const child of children) {
    if (child.type !== "math_inline") since.push(child);
    else {
      flush();
      nodes.push(equationNode(child.content, false, context, room));
    }
  }
  flush();
  return nodes;
}

