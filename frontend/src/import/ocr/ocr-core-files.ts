// The engine's builds, fastest first, each a WebAssembly file under "/ocr/" with glue code of
// its own; the build serves these files and the page picks the fastest its web view runs.

export type OcrCoreVariant = "relaxedsimd" | "simd" | "plain";

export const CORE_FILES: Record<OcrCoreVariant, string> = {
  relaxedsimd: "tesseract-core-relaxedsimd.wasm",
  simd: "tesseract-core-simd.wasm",
  plain: "tesseract-core.wasm",
};
