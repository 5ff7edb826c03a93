// Formulas of exported files: Office Math for DOCX and vector drawings for PDF, from one
// MathJax document that is built when this chunk loads and serves every call in its worker.
// The font's ranges load as drawings first need them (see equationVector).
import { isFontRangeWait } from "../../shared/mathjax/font-range-wait";
import { createMathJax } from "../../shared/mathjax/mathjax-engine";
import { loadFontRange } from "../../shared/mathjax/mathjax-font-ranges";
import { svgMarkup, viewBoxSize, withSize } from "../../shared/mathjax/svg-markup";
import { isRefusedTex } from "../../shared/mathjax/tex-limits";
import { officeMathOf } from "./office-math";

export { NEEDS_OTHER_FORM } from "./office-math";
export const UNSUPPORTED = "Unsupported equation.";
export const TOO_COMPLEX = "Equation is too complex.";
export const TOO_LARGE = "Equation is too large.";

export interface VectorEquation {
  svg: string;
  /** Points, at 12 points to the em. */
  width: number;
  height: number;
}

// MathJax draws 1,000 units to the em; an em is 12 points.
const POINTS_PER_UNIT = 0.012;
const MAX_SVG_LENGTH = 1_000_000;
const MAX_SIDE_POINTS = 3_000;
const TEXT_COLOUR = "#292e2a";

const engine = createMathJax(loadFontRange);

/**
 * MathJax's answer for `tex`, any TeX error (or a refused source) turned into the one sentence;
 * a wait for a font range passes on as it is.
 */
function checked<T>(tex: string, convert: () => T): T {
  if (isRefusedTex(tex)) throw new Error(UNSUPPORTED);
  try {
    return convert();
  } catch (failure) {
    if (isFontRangeWait(failure)) throw failure;
    throw new Error(UNSUPPORTED);
  }
}

/** One `m:oMath` element for the formula, inline or display alike. */
export function equationOffice(tex: string, display: boolean): string {
  return officeMathOf(checked(tex, () => engine.tree(tex, display)));
}

/**
 * The formula as self-contained SVG in the document's text colour, sized in points. Throws a
 * `FontRangeWait` when it needs a font range not loaded yet: the same call succeeds once the
 * wait's `retry` has settled.
 */
export function equationVector(tex: string, display: boolean): VectorEquation {
  const svg = svgMarkup(checked(tex, () => engine.svg(tex, display, 12, 6)));
  const box = svg === null ? null : viewBoxSize(svg);
  if (svg === null || box === null || svg.length > MAX_SVG_LENGTH) throw new Error(TOO_COMPLEX);
  const width = box.width * POINTS_PER_UNIT;
  const height = box.height * POINTS_PER_UNIT;
  if (width > MAX_SIDE_POINTS || height > MAX_SIDE_POINTS) throw new Error(TOO_LARGE);
  return { svg: withSize(svg, String(width), String(height)).replaceAll("currentColor", TEXT_COLOUR), width, height };
}
