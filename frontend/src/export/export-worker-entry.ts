// The one message an export worker handles: its job's result with the bytes transferred,
// or the failure as text ("Error: " and all; the page's errorText takes the prefix off).
import type { ExportResult } from "../shared/export-records";
import { ownFailure } from "./own-failure";

/** The part of a worker's global scope that answering needs. */
export interface WorkerScope {
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  postMessage(message: unknown, options?: StructuredSerializeOptions): void;
}

export function answerExportJobs<T>(job: (request: T) => Promise<ExportResult>, scope: WorkerScope = self as unknown as WorkerScope): void {
  scope.addEventListener("message", (event) => {
    job(event.data as T).then(
      (result) => scope.postMessage(result, { transfer: [result.bytes.buffer] }),
      (failure: unknown) => scope.postMessage({ error: String(ownFailure(failure)) }),
    );
  });
}
