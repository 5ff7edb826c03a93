// Drawing one PDF page on a canvas, within a pixel budget.
import type { PDFPageProxy, PageViewport } from "pdfjs-dist";
import { cancellationError } from "../../page/conversion-runtime";

export const MAX_RENDER_PIXELS = 3_000_000;
export const IMAGE_NOT_GENERATED = "Image could not be generated.";
/** The library's value for "draw no annotations". */
const ANNOTATIONS_DISABLED = 0;

export function viewportWithin(page: PDFPageProxy, scale: number): PageViewport {
  const viewport = page.getViewport({ scale });
  const pixels = viewport.width * viewport.height;
  return pixels > MAX_RENDER_PIXELS ? page.getViewport({ scale: scale * Math.sqrt(MAX_RENDER_PIXELS / pixels) }) : viewport;
}

/** Draws `page` at `viewport` on a new canvas; the signal stops the drawing. */
export async function renderToCanvas(page: PDFPageProxy, viewport: PageViewport, signal?: AbortSignal): Promise<HTMLCanvasElement> {
  const canvas = document.createElement("canvas");
  canvas.width = Math.ceil(viewport.width);
  canvas.height = Math.ceil(viewport.height);
  const task = page.render({ canvas, viewport, annotationMode: ANNOTATIONS_DISABLED });
  const cancel = () => task.cancel();
  signal?.addEventListener("abort", cancel, { once: true });
  try {
    await task.promise;
  } catch (failure) {
    releaseCanvas(canvas);
    throw signal?.aborted ? cancellationError() : failure;
  } finally {
    signal?.removeEventListener("abort", cancel);
  }
  return canvas;
}

export function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

export function canvasBlob(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

export async function renderPagePng(page: PDFPageProxy, scale = 1.5, signal?: AbortSignal): Promise<Uint8Array> {
  const canvas = await renderToCanvas(page, viewportWithin(page, scale), signal);
  try {
    const blob = await canvasBlob(canvas, "image/png");
    if (!blob) throw new Error(IMAGE_NOT_GENERATED);
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    releaseCanvas(canvas);
  }
}
