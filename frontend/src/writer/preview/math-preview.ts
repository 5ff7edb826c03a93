// Formulas of the preview as SVG: collected from the text, converted by MathJax and kept in
// a small cache. Loaded by the preview worker only when a text first holds a dollar sign.
import type MarkdownIt from "markdown-it";
import { createMarkdown } from "../../shared/markdown-factory";
import { formulaKey, formulasInTokens, MAX_FORMULAS, type FormulaMap, type FormulaPair, type RenderedFormula } from "./formula-key";
import { createMathJax, type MathJaxEngine } from "../../shared/mathjax/mathjax-engine";
// Every font range bundled: the preview draws formulas as they are typed, without waiting.
import "../../shared/mathjax/mathjax-fonts";
import { svgMarkup, svgVerticalAlign, viewBoxSize, withSize } from "../../shared/mathjax/svg-markup";
import { isRefusedTex } from "../../shared/mathjax/tex-limits";

export { MAX_FORMULAS };
/** Room for every formula of two messages, so an edit converts only the formulas it changed. */
export const CACHE_SIZE = 2 * MAX_FORMULAS;
const PIXELS_PER_UNIT = 0.016;
const MAX_SIDE_PIXELS = 3_000;
const MAX_SVG_LENGTH = 500_000;
const EM_PIXELS = 16;
const EX_PIXELS = 8;

let parser: MarkdownIt | undefined;
let engine: MathJaxEngine | undefined;
const cache = new Map<string, RenderedFormula>();

/** The distinct formulas of `text`, in order of first appearance, at most 128. */
export function equationsIn(text: string): FormulaPair[] {
  parser ??= createMarkdown({ math: true });
  return [...formulasInTokens(parser.parse(text, {})).values()].slice(0, MAX_FORMULAS);
}

/** The SVG of one formula, sized in pixels, or null when it is refused or too large. */
function renderFormula(tex: string, display: boolean): RenderedFormula | null {
  engine ??= createMathJax();
  const serialised = engine.svg(tex, display, EM_PIXELS, EX_PIXELS);
  const svg = svgMarkup(serialised);
  const box = svg === null ? null : viewBoxSize(svg);
  if (svg === null || box === null) return null;
  const width = box.width * PIXELS_PER_UNIT;
  const height = box.height * PIXELS_PER_UNIT;
  if (!(width > 0 && height > 0) || width > MAX_SIDE_PIXELS || height > MAX_SIDE_PIXELS) return null;
  if (svg.length > MAX_SVG_LENGTH) return null;
  // The colour stays currentColor so formulas follow the preview's text colour (dark mode).
  const verticalAlign = svgVerticalAlign(serialised) * EX_PIXELS;
  return { svg: withSize(svg, `${width}px`, `${height}px`), width, height, verticalAlign };
}

/** Formula map for `pairs`; a formula that cannot be rendered simply has no entry. */
export function renderPreviewMath(_text: string, pairs: readonly FormulaPair[]): FormulaMap {
  const formulas: FormulaMap = new Map();
  for (const [tex, display] of pairs) {
    if (isRefusedTex(tex)) continue;
    const key = formulaKey(tex, display);
    let entry = cache.get(key);
    if (entry) {
      // The least recently used formula goes first: those still in the document stay.
      cache.delete(key);
      cache.set(key, entry);
    } else {
      try {
        entry = renderFormula(tex, display) ?? undefined;
      } catch {
        entry = undefined;
      }
      if (!entry) continue;
      if (cache.size >= CACHE_SIZE) cache.delete(cache.keys().next().value!);
      cache.set(key, entry);
    }
    formulas.set(key, entry);
  }
  return formulas;
}
