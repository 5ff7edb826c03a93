// How an export worker's body answers: each job's result with the bytes transferred, or the
// failure as text ("Error: " and all; the page's errorText takes the prefix off).
import type { ExportResult } from "../shared/export-records";
import { ownFailure } from "./own-failure";

/** The part of a worker's global scope that answering needs. */
export interface WorkerScope {
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  postMessage(message: unknown, options?: StructuredSerializeOptions): void;
}

/** Answers `early` (the requests held while the body loaded), then every later request. */
export function answerExportJobs<T>(
  job: (request: T) => Promise<ExportResult>,
  early: readonly MessageEvent[] = [],
  scope: WorkerScope = self as unknown as WorkerScope,
): void {
  const answer = (event: MessageEvent) => {
    job(event.data as T).then(
      (result) => scope.postMessage(result, { transfer: [result.bytes.buffer] }),
      (failure: unknown) => scope.postMessage({ error: String(ownFailure(failure)) }),
    );
  };
  early.forEach(answer);
  scope.addEventListener("message", answer);
}
