// "Preview PDF": the made PDF page by page on a canvas, then its automatic review, shown in
// the Export dialog. The review is advice only; it never blocks saving.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { loadPdf, type LoadedPdf } from "../../shared/pdf";
import type { ExportOptions } from "../../shared/export-records";
import { throwIfAborted } from "../../page/conversion-runtime";
import { ownFailure } from "../own-failure";
import { reviewPdf } from "./review-pdf";
import { renderReview } from "./review-view";
import type { PdfReview } from "./review-records";

export interface PdfPreview {
  show(bytes: Uint8Array, source: string, options?: ExportOptions): Promise<{ pages: number; review: PdfReview } | undefined>;
  clear(): Promise<void>;
}

const byId = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;

export function setupPdfPreview(onError: (failure: unknown) => void, onSave?: (review: PdfReview) => Promise<void>): PdfPreview {
  const section = byId("pdf-preview");
  const canvas = byId<HTMLCanvasElement>("pdf-preview-canvas");
  const label = byId("pdf-preview-page");
  const previous = byId<HTMLButtonElement>("pdf-preview-previous");
  const next = byId<HTMLButtonElement>("pdf-preview-next");
  const layoutReview = byId<HTMLDetailsElement>("pdf-review");
  const contentReview = byId<HTMLDetailsElement>("pdf-content-review");

  let generation = 0;
  let opened: LoadedPdf | null = null;
  let current = 1;
  let busy = false;
  let rendering: AbortController | null = null;

  const pdf = (): PDFDocumentProxy | null => opened?.pdf ?? null;
  function updateButtons(): void {
    const document = pdf();
    previous.disabled = busy || !document || current <= 1;
    next.disabled = busy || !document || current >= document.numPages;
  }
  function setBusy(on: boolean): void {
    busy = on;
    updateButtons();
  }

  /** Draws page `number`; a newer rendering, a clear or `signal` stops it. */
  async function renderPage(number: number, signal?: AbortSignal): Promise<void> {
    const document = pdf();
    if (!document) return;
    const mine = generation;
    rendering?.abort();
    const controller = new AbortController();
    rendering = controller;
    signal?.addEventListener("abort", () => controller.abort(), { once: true });
    setBusy(true);
    try {
      const page = await document.getPage(number);
      if (mine !== generation || controller.signal.aborted) return;
      const base = page.getViewport({ scale: 1 });
      const viewport = page.getViewport({ scale: Math.min(1.5, 1_200 / base.width, 1_600 / base.height) });
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      canvas.setAttribute("aria-label", `PDF page ${number} of ${document.numPages}`);
      const task = page.render({ canvas, viewport, annotationMode: 0 });
      controller.signal.addEventListener("abort", () => task.cancel(), { once: true });
      await task.promise;
      if (mine !== generation) return;
      current = number;
      label.textContent = `Page ${number} of ${document.numPages}`;
      section.scrollTop = 0;
    } catch (failure) {
      if (controller.signal.aborted || mine !== generation) return;
      throw failure;
    } finally {
      if (rendering === controller) {
        rendering = null;
        if (mine === generation) setBusy(false);
      }
    }
  }

  function turnTo(number: number): void {
    renderPage(number).catch((failure: unknown) => onError(ownFailure(failure)));
  }

  /** Makes every running show and rendering obsolete and empties the view; answers the document's release. */
  function reset(): Promise<void> {
    generation++;
    supersede?.();
    supersede = undefined;
    rendering?.abort();
    rendering = null;
    for (const element of [section, layoutReview, contentReview]) element.hidden = true;
    layoutReview.replaceChildren();
    contentReview.replaceChildren();
    label.textContent = "";
    canvas.width = 0;
    canvas.height = 0;
    busy = false;
    const document = opened;
    opened = null;
    updateButtons();
    return document?.release() ?? Promise.resolve();
  }

  const clear = () => reset();

  // Settles the running show with nothing once a newer show or a clear begins: the PDF
  // library leaves a call on a released document waiting for ever.
  let supersede: (() => void) | undefined;

  function show(bytes: Uint8Array, source: string, options: ExportOptions = {}) {
    const released = reset();
    const superseded = new Promise<undefined>((resolve) => {
      supersede = () => resolve(undefined);
    });
    return Promise.race([showNow(bytes, source, options, released), superseded]);
  }

  async function showNow(bytes: Uint8Array, source: string, options: ExportOptions, released: Promise<void>) {
    const mine = generation;
    // A newer show or a clear owns the view from then on: this one touches nothing more.
    const superseded = () => mine !== generation;
    const progress = (text: string) => {
      if (!superseded()) options.progress?.(text);
    };
    try {
      await released;
      // loadPdf opens a copy: the caller's bytes stay whole for saving.
      const loaded = await loadPdf(bytes, { signal: options.signal });
      if (superseded()) {
        await loaded.release();
        return undefined;
      }
      opened = loaded;
      current = 1;
      section.hidden = false;
      await renderPage(1, options.signal);
      if (superseded()) return undefined;
      setBusy(true);
      const review = await reviewPdf(loaded.pdf, source, { signal: options.signal, progress });
      if (superseded()) return undefined;
      throwIfAborted(options.signal);
      renderReview(review, { layoutReview, contentReview, turnTo: (page) => {
        turnTo(page);
        section.scrollIntoView({ block: "nearest" });
      }, onSave, onError });
      layoutReview.hidden = false;
      contentReview.hidden = false;
      setBusy(false);
      return { pages: loaded.pdf.numPages, review };
    } catch (failure) {
      // The newer show released this document, which is why its review failed.
      if (superseded()) return undefined;
      // Cleared by its own failure, this show fails rather than answer nothing.
      supersede = undefined;
      await reset();
      throw failure;
    }
  }

  previous.addEventListener("click", () => turnTo(current - 1));
  next.addEventListener("click", () => turnTo(current + 1));
  return { show, clear };
}
