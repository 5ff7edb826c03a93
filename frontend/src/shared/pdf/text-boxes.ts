// Text items of a page as boxes in page space (points, origin top left, y downwards).
import { multiply, type Matrix } from "./matrix";

export interface PdfTextBox {
  /** Left end of the baseline. */
  x: number;
  /** Baseline minus 0.82 × size. */
  y: number;
  width: number;
  height: number;
  text: string;
  /** The rendered font size. */
  size: number;
  font: string;
}

export interface PdfTextItemLike {
  str: string;
  transform: number[];
  width: number;
  height: number;
  fontName: string;
}

export const ASCENT = 0.82;

export function textItemBoxes(items: readonly PdfTextItemLike[], viewportTransform: Matrix): PdfTextBox[] {
  const horizontalScale = Math.hypot(viewportTransform[0]!, viewportTransform[1]!);
  const boxes: PdfTextBox[] = [];
  for (const item of items) {
    if (item.str.trim() === "" || !(item.height > 0)) continue;
    const m = multiply(viewportTransform, item.transform);
    const size = Math.hypot(m[2]!, m[3]!);
    boxes.push({
      x: m[4]!,
      y: m[5]! - ASCENT * size,
      width: item.width * horizontalScale,
      height: size,
      text: item.str,
      size,
      font: item.fontName,
    });
  }
  return boxes;
}
