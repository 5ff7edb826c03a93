// Recognised text for the importers. One recognition worker serves a whole import: it starts
// the engine from the page's compiled core and unpacked models on the first page and reads
// every later page with it; closing the recognition, or cancelling the import, ends it.
import type { ImportOptions } from "../../shared/source";
import { runWorker, throwIfAborted } from "../../page/conversion-runtime";
import { engineFiles } from "./ocr-engine-files";
import { DEFAULT_OCR_LANGUAGE, type OcrLanguage, type OcrPicture, type OcrReply, type OcrRequest } from "./ocr-messages";

export const NO_READABLE_TEXT = "No readable text was found. Try a clearer image.";
export const TEXT_TOO_LONG = "Recognized text exceeds 1 MiB.";
const TEXT_LIMIT_BYTES = 1_048_576;
const RECOGNITION_TIME_LIMIT_MS = 120_000;

export interface TextRecognition {
  /** The trimmed text of one picture, read the right way up. */
  recognize(picture: OcrPicture): Promise<string>;
  /** Ends the worker; a later `recognize` starts a new one. */
  close(): void;
}

/** The language to load; anything but the two offered choices is the default. */
export function ocrLanguage(value: string | undefined): OcrLanguage {
  return value === "eng" || value === "eng+chi_sim" ? value : DEFAULT_OCR_LANGUAGE;
}

function ocrBase(): string {
  return new URL("/ocr/", self.location.href).href;
}

function checkedText(reply: OcrReply): string {
  const text = (typeof reply?.text === "string" ? reply.text : "").trim();
  if (text === "") throw new Error(NO_READABLE_TEXT);
  if (new TextEncoder().encode(text).length > TEXT_LIMIT_BYTES) throw new Error(TEXT_TOO_LONG);
  return text;
}

export function openTextRecognition(options: ImportOptions = {}): TextRecognition {
  const { signal, progress } = options;
  const language = ocrLanguage(options.language);
  let worker: Worker | null = null;
  const close = () => {
    signal?.removeEventListener("abort", close);
    worker?.terminate();
    worker = null;
  };
  return {
    async recognize(picture) {
      throwIfAborted(signal);
      let request: OcrRequest = { picture, language };
      if (worker === null) {
        const engine = await engineFiles(ocrBase(), language);
        throwIfAborted(signal);
        worker = new Worker(new URL("./ocr.worker.ts", import.meta.url), { type: "module" });
        // Cancelling between two pages ends the engine at once, not at the next page.
        signal?.addEventListener("abort", close, { once: true });
        request = { ...request, engine };
      }
      let reply: OcrReply;
      try {
        reply = await runWorker<OcrReply>(worker, request, { signal, progress, keepWorker: true }, RECOGNITION_TIME_LIMIT_MS);
      } catch (failure) {
        // runWorker has ended the worker; the next page starts a new one.
        close();
        throw failure;
      }
      return checkedText(reply);
    },
    close,
  };
}

/** One picture read by a recognition of its own. */
export async function recognizeText(picture: OcrPicture, options: ImportOptions = {}): Promise<string> {
  const recognition = openTextRecognition(options);
  try {
    return await recognition.recognize(picture);
  } finally {
    recognition.close();
  }
}
