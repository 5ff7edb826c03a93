// Box arithmetic of the page layout, in page space (points, y downwards).
import type { Box } from "../../shared/pdf";

export const right = (b: Box): number => b.x + b.width;
export const bottom = (b: Box): number => b.y + b.height;

export function union(boxes: readonly Box[]): Box {
  const x = Math.min(...boxes.map((b) => b.x));
  const y = Math.min(...boxes.map((b) => b.y));
  return { x, y, width: Math.max(...boxes.map(right)) - x, height: Math.max(...boxes.map(bottom)) - y };
}

export function touches(b: Box, c: Box, within: number): boolean {
  return b.x <= right(c) + within && right(b) + within >= c.x && b.y <= bottom(c) + within && bottom(b) + within >= c.y;
}

/** The centre of `b` inside `region` enlarged by one point on every side. */
export function liesIn(b: Box, region: Box): boolean {
  const cx = b.x + b.width / 2;
  const cy = b.y + b.height / 2;
  return cx >= region.x - 1 && cx <= right(region) + 1 && cy >= region.y - 1 && cy <= bottom(region) + 1;
}

/** Sorted values, each dropped when at most 2 above the value before it in the sorted list. */
export function distinctPositions(values: readonly number[]): number[] {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.filter((value, index) => index === 0 || value - sorted[index - 1]! > 2);
}
