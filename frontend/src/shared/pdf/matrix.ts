// PDF matrices [a, b, c, d, e, f] and the boxes they carry.
export type Matrix = readonly number[];

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

/** The product that applies `inner` first, then `outer`. */
export function multiply(outer: Matrix, inner: Matrix): number[] {
  const [a, b, c, d, e, f] = outer as [number, number, number, number, number, number];
  const [p, q, r, s, t, u] = inner as [number, number, number, number, number, number];
  return [a * p + c * q, b * p + d * q, a * r + c * s, b * r + d * s, a * t + c * u + e, b * t + d * u + f];
}

/** The axis-aligned box of the rectangle [x0, y0]–[x1, y1] under `m`. */
export function transformRectangle(m: Matrix, x0: number, y0: number, x1: number, y1: number): Box {
  const [a, b, c, d, e, f] = m as [number, number, number, number, number, number];
  const xs: number[] = [];
  const ys: number[] = [];
  for (const [x, y] of [[x0, y0], [x1, y0], [x0, y1], [x1, y1]] as const) {
    xs.push(a * x + c * y + e);
    ys.push(b * x + d * y + f);
  }
  const left = Math.min(...xs);
  const top = Math.min(...ys);
  return { x: left, y: top, width: Math.max(...xs) - left, height: Math.max(...ys) - top };
}

/** The part of `box` inside `clip` (all of it without a clip); never a negative size. */
export function cutToClip(box: Box, clip: Box | null): Box {
  if (!clip) return box;
  const x = Math.max(box.x, clip.x);
  const y = Math.max(box.y, clip.y);
  const width = Math.max(0, Math.min(box.x + box.width, clip.x + clip.width) - x);
  const height = Math.max(0, Math.min(box.y + box.height, clip.y + clip.height) - y);
  return { x, y, width, height };
}
