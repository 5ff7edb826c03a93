// What the page and the recognition worker say to each other.

/** Models to load, joined by "+". */
export type OcrLanguage = "eng+chi_sim" | "eng";

export const DEFAULT_OCR_LANGUAGE: OcrLanguage = "eng+chi_sim";

export interface OcrRequest {
  /** The PNG bytes to read. */
  bytes: Uint8Array;
  /** Absolute address of the "/ocr/" folder on the page's own origin, ending with "/". */
  base: string;
  language: OcrLanguage;
}

export interface OcrReply {
  text: string;
}

export const RECOGNITION_FAILED = "Text recognition failed. Try a clearer or smaller image.";

export function recognitionProgress(fraction: number): string {
  return `Recognizing text · ${Math.round(fraction * 100)}%`;
}
