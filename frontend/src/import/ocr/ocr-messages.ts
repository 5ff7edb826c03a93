// What the page and the recognition worker say to each other.
import type { OcrCoreVariant } from "./ocr-core-files";

/** Models to load, joined by "+". */
export type OcrLanguage = "eng+chi_sim" | "eng";

export const DEFAULT_OCR_LANGUAGE: OcrLanguage = "eng+chi_sim";

/** The language to load; anything but the two offered choices is the default. */
export function ocrLanguage(value: string | undefined): OcrLanguage {
  return value === "eng" || value === "eng+chi_sim" ? value : DEFAULT_OCR_LANGUAGE;
}

/** The model that finds which way up a page is, loaded by the worker when a page first needs it. */
export const ORIENTATION_MODEL = "osd";

/** A picture as the engine reads it: rows of grey (1 channel) or RGB (3) bytes, top row first. */
export interface OcrPicture {
  pixels: Uint8Array;
  width: number;
  height: number;
  channels: 1 | 3;
  /** Pixels per inch when known (a rendered PDF page), else 0 and the engine estimates it. */
  dpi: number;
}

/** What the engine needs, compiled and decompressed once by the page and handed to each worker. */
export interface OcrEngineFiles {
  variant: OcrCoreVariant;
  core: WebAssembly.Module;
  /** Decompressed language models by name. */
  models: Record<string, Uint8Array>;
}

/**
 * A worker's first request starts its engine, answered by `OcrReady`; each later one reads a
 * picture, or reads one only to have the engine's code compiled (`warmUp`, answered by `OcrReady`).
 */
export type OcrRequest = { start: OcrEngineFiles; language: OcrLanguage } | { picture: OcrPicture } | { warmUp: OcrPicture };

export interface OcrReady {
  ready: true;
}

export interface OcrReply {
  text: string;
  /** Quarter turns, clockwise, that the picture was given to read it upright. */
  turns: number;
}

export const RECOGNITION_FAILED = "Text recognition failed. Try a clearer or smaller image.";

export function recognitionProgress(fraction: number): string {
  return `Recognizing text · ${Math.round(fraction * 100)}%`;
}
