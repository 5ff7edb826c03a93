// What one PDF layout collects while it walks the document, and the look it gives text.
import type { VectorEquation } from "../math/math-export";

export const INK = "#292e2a";
export const LINK = "#436450";
export const SECONDARY = "#65705f";
export const CODE_BACKGROUND = "#f1f2eb";
export const HEADER_FILL = "#e8ece4";
export const RULE = "#a0a693";

// The style that marks what follows a heading's first line inside the heading itself (its
// formulas and the text between them): the page-break rule takes none of it for the text
// that the heading leads into.
export const HEADING_PART = "headingPart";

export const PAGE_WIDTHS = { A4: 499, LETTER: 516 } as const;
export const TALLEST = 600;

export type EquationRenderer = (tex: string, display: boolean) => VectorEquation;

export interface PdfContext {
  /** Content width in points. */
  width: number;
  equation?: EquationRenderer;
  /** Source-page anchor ids that headings of the document carry. */
  anchors: ReadonlySet<string>;
  /** Anchors already given to a heading. */
  placed: Set<string>;
  warnings: Set<string>;
  unsupported: Set<string>;
}

/** A pdfmake text run or node; only the keys the writer sets. */
export type PdfNode = Record<string, unknown>;
