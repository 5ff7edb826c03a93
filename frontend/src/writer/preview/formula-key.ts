// One formula is its TeX together with its display flag: "x" inline and "x" on its own line
// render differently and never share an entry.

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
