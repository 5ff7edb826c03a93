// The PDF library, loaded as its own chunk on first use. Its worker is one of our assets,
// so it runs from the page's own origin under the page's security policy.
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

export type PdfLibrary = typeof import("pdfjs-dist");

let library: Promise<PdfLibrary> | null = null;

export function pdfLibrary(): Promise<PdfLibrary> {
  library ??= import("pdfjs-dist").then((loaded) => {
    loaded.GlobalWorkerOptions.workerSrc = workerUrl;
    return loaded;
  });
  // A failed load (a chunk that could not be fetched) is tried again by the next caller.
  library.catch(() => (library = null));
  return library;
}
