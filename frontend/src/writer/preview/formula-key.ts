// One formula is its TeX together with its display flag: "x" inline and "x" on its own line
// render differently and never share an entry.
import type { Token } from "markdown-it";

/** Formulas converted for one message; later ones show as needing review. */
export const MAX_FORMULAS = 128;

export type FormulaPair = [tex: string, display: boolean];

export interface RenderedFormula {
  svg: string;
  /** Pixels. */
  width: number;
  height: number;
  /** Pixels from the text's baseline down to the formula's (negative: lower). */
  verticalAlign: number;
}

/** Formula key to rendered SVG. */
export type FormulaMap = Map<string, RenderedFormula>;

export function formulaKey(tex: string, display: boolean): string {
  return JSON.stringify([tex, display]);
}

/** The distinct formulas of parsed tokens by key, in order of first appearance. */
export function formulasInTokens(tokens: readonly Token[]): Map<string, FormulaPair> {
  const pairs = new Map<string, FormulaPair>();
  const record = (tex: string, display: boolean) => {
    const key = formulaKey(tex, display);
    if (!pairs.has(key)) pairs.set(key, [tex, display]);
  };
  for (const token of tokens) {
    if (token.type === "math_block") record(token.content, true);
    for (const child of token.children ?? []) {
      if (child.type === "math_inline") record(child.content, false);
    }
  }
  return pairs;
}
