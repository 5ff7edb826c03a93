// Opening a PDF from bytes, with its data files on our own origin and cancellation.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { cancellationError, throwIfAborted } from "../../page/conversion-runtime";
import { pdfLibrary } from "./pdf-library";

export const PDF_PASSWORD = "Password-protected PDFs are not supported.";
export const PDF_UNREADABLE = "This PDF could not be read.";
// An A3 page scanned at 600 dpi is 70 megapixels; each decoded pixel takes 4 bytes.
const MAX_IMAGE_PIXELS = 100_000_000;

export interface LoadedPdf {
  pdf: PDFDocumentProxy;
  /** Ends the document; call it also when the work on it fails. */
  release: () => Promise<void>;
}

function assetFolder(folder: string): string {
  return new URL(`/pdfjs/${folder}/`, location.origin).href;
}

/**
 * Opens `bytes` as a PDF. The library takes the buffer it is given into its worker, so it
 * gets a copy: the caller's bytes stay whole (a preview's PDF can still be saved).
 */
export async function loadPdf(bytes: Uint8Array | ArrayLike<number>, options: { signal?: AbortSignal } = {}): Promise<LoadedPdf> {
  const { signal } = options;
  throwIfAborted(signal);
  const library = await pdfLibrary();
  throwIfAborted(signal);
  const task = library.getDocument({
    data: Uint8Array.from(bytes as ArrayLike<number>),
    enableXfa: false,
    disableAutoFetch: true,
    cMapUrl: assetFolder("cmaps"),
    cMapPacked: true,
    standardFontDataUrl: assetFolder("standard_fonts"),
    wasmUrl: assetFolder("wasm"),
    // A larger picture is left out of the page, as the library does, instead of decoded.
    maxImageSize: MAX_IMAGE_PIXELS,
  });
  let passwordAsked = false;
  task.onPassword = () => {
    passwordAsked = true;
    void task.destroy();
  };
  const cancel = () => void task.destroy();
  signal?.addEventListener("abort", cancel, { once: true });
  try {
    const pdf = await task.promise;
    signal?.removeEventListener("abort", cancel);
    if (signal?.aborted) {
      await task.destroy();
      throw cancellationError();
    }
    return {
      pdf,
      release: async () => {
        await task.destroy();
      },
    };
  } catch (failure) {
    signal?.removeEventListener("abort", cancel);
    // The library keeps the worker of a document it failed to open until the task is ended.
    await task.destroy().catch(() => undefined);
    if (signal?.aborted) throw cancellationError();
    if (passwordAsked || (failure as Error)?.name === "PasswordException") throw new Error(PDF_PASSWORD);
    throw new Error(PDF_UNREADABLE);
  }
}
