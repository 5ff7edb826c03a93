// The engine's builds, fastest first, each a WebAssembly file with glue code of its own; the
// build serves these files gzip-compressed under "/ocr/" (with ".gz" added) and the page picks
// the fastest its web view runs.
// The web view runs SIMD but not relaxed SIMD, so the relaxed-SIMD build is not shipped.

export type OcrCoreVariant = "simd" | "plain";

export const CORE_FILES: Record<OcrCoreVariant, string> = {
  simd: "tesseract-core-simd.wasm",
  plain: "tesseract-core.wasm",
};
