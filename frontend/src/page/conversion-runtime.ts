// One way to run a heavy step in a throw-away module worker, one cancellation error and
// one text for any failure; import, export, recognition and the Converter all use these.

export const WORKER_FAILED = "Conversion failed. Try another document.";
export const WORKER_TIMED_OUT = "Conversion timed out. Try a smaller document.";
export const CANCELLED = "Conversion cancelled.";
const NOTHING_LEFT = "This operation could not be completed. Try again.";
const DEFAULT_TIME_LIMIT_MS = 120_000;

export interface WorkerJobOptions {
  signal?: AbortSignal;
  progress?: (text: string) => void;
  /** Leave the worker running after a result, for a next job; a failure still ends it. */
  keepWorker?: boolean;
}

/** The part of a worker that a job needs; a real `Worker` fits. */
export type JobWorker = Pick<Worker, "postMessage" | "terminate" | "addEventListener" | "removeEventListener">;

export function cancellationError(): DOMException {
  return new DOMException(CANCELLED, "AbortError");
}

export function throwIfAborted(signal?: AbortSignal | null): void {
  if (signal?.aborted) throw cancellationError();
}

function nonEmptyText(record: unknown, key: string): string | undefined {
  if (typeof record !== "object" || record === null) return undefined;
  const value = (record as Record<string, unknown>)[key];
  return typeof value === "string" && value !== "" ? value : undefined;
}

/**
 * Posts `request` to `worker` once and settles with the first of: a reply that is neither
 * progress nor error (the result), an error reply, a worker error, an abort or the time limit.
 * The worker is terminated however the job ends, unless `keepWorker` asks to keep it after a result.
 */
export function runWorker<T = unknown>(
  worker: JobWorker,
  request: unknown,
  options: WorkerJobOptions = {},
  timeLimitMs: number = DEFAULT_TIME_LIMIT_MS,
): Promise<T> {
  const { signal, progress, keepWorker = false } = options;
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    const settle = (finish: () => void, keep = false) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      signal?.removeEventListener("abort", onAbort);
      worker.removeEventListener("message", onMessage);
      worker.removeEventListener("error", onError);
      worker.removeEventListener("messageerror", onError);
      if (!keep) worker.terminate();
      finish();
    };
    const fail = (error: unknown) => settle(() => reject(error));

    const timer = setTimeout(() => fail(new Error(WORKER_TIMED_OUT)), timeLimitMs);
    const onAbort = () => fail(cancellationError());
    const onMessage = (event: MessageEvent) => {
      const reply: unknown = event.data;
      const progressText = nonEmptyText(reply, "progress");
      if (progressText !== undefined) {
        progress?.(progressText);
        return;
      }
      const errorMessage = nonEmptyText(reply, "error");
      if (errorMessage !== undefined) fail(new Error(errorMessage));
      else settle(() => resolve(reply as T), keepWorker);
    };
    // A script that cannot load, or throws outside its own handling; a reply that cannot
    // be copied to the page would otherwise leave the job waiting for its time limit.
    const onError = (event: Event) => {
      event.preventDefault();
      fail(new Error(WORKER_FAILED));
    };

    signal?.addEventListener("abort", onAbort, { once: true });
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", onError);
    worker.addEventListener("messageerror", onError);

    if (signal?.aborted) {
      onAbort();
      return;
    }
    // A request that cannot be copied fails here and now, and the worker goes with it.
    try {
      worker.postMessage(request);
    } catch (failure) {
      fail(failure);
    }
  });
}

const LEADING_PREFIXES = /^(?:(?:Error|TypeError|AbortError|DOMException):\s*)+/;

function isCancellation(failure: unknown): boolean {
  return failure instanceof DOMException && failure.name === "AbortError";
}

/** The one sentence the page shows for any failure value. */
export function errorText(failure: unknown): string {
  if (isCancellation(failure)) return CANCELLED;
  let message = "";
  if (failure instanceof Error || failure instanceof DOMException) message = failure.message;
  else if (typeof failure === "string") message = failure;
  const text = message.replace(LEADING_PREFIXES, "").trim();
  return text === "" ? NOTHING_LEFT : text;
}
