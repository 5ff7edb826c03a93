// MathJax's own error for a formula that needs a font range not loaded yet (see
// mathjax-engine.ts), told apart without loading MathJax.

export interface FontRangeWait extends Error {
  /** Settles once the range has loaded (or failed to). */
  retry: Promise<unknown>;
}

export function isFontRangeWait(failure: unknown): failure is FontRangeWait {
  return failure instanceof Error && (failure as Partial<FontRangeWait>).retry instanceof Promise;
}
