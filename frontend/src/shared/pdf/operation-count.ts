// A page's drawing operations within a limit, counted as the PDF library's worker sends them:
// a page of millions of operations is stopped at the limit instead of being held whole in the
// page, as an operator list or a rendering would hold it.
import type { PDFPageProxy } from "pdfjs-dist";
import { cancellationError, throwIfAborted } from "../../page/conversion-runtime";
import type { OperatorListLike } from "./graphics-boxes";

/** The library's value for "draw no annotations", as the page renderings use it. */
const ANNOTATIONS_DISABLED = 0;

/**
 * Runs the page through a rendering that draws nothing (every operation is filtered out) on
 * a one-pixel canvas, and cancels it once more operations than `limit` have arrived; null
 * then. Otherwise the operations it read, which the library keeps for the renderings of the
 * page that follow: the one message that carries them (a long line of text makes it costly)
 * is fetched once, not again for an operator list of its own.
 */
export async function pageOperations(page: PDFPageProxy, limit: number, signal?: AbortSignal): Promise<OperatorListLike | null> {
  throwIfAborted(signal);
  const canvas = document.createElement("canvas");
  canvas.width = 1;
  canvas.height = 1;
  let over = false;
  let read: OperatorListLike = { fnArray: [], argsArray: [] };
  const task = page.render({
    canvas,
    viewport: page.getViewport({ scale: 1 }),
    annotationMode: ANNOTATIONS_DISABLED,
    operationsFilter: (_index: number, operations: OperatorListLike) => {
      read = operations;
      if (!over && operations.fnArray.length > limit) {
        over = true;
        task.cancel();
      }
      return false;
    },
  });
  const cancel = () => task.cancel();
  signal?.addEventListener("abort", cancel, { once: true });
  try {
    await task.promise;
  } catch (failure) {
    if (signal?.aborted) throw cancellationError();
    if (!over) throw failure;
  } finally {
    signal?.removeEventListener("abort", cancel);
    canvas.width = 0;
    canvas.height = 0;
  }
  return over ? null : read;
}
