// One export job: a Markdown text in, the bytes of one file out, transferred. Started fresh
// for every job by exportSource and terminated after its one reply.
import type { ExportRequest } from "../shared/export-records";
import { exportJob } from "./export-job";

self.addEventListener("message", (event: MessageEvent<ExportRequest>) => {
  exportJob(event.data).then(
    (result) => self.postMessage(result, { transfer: [result.bytes.buffer] }),
    // The failure as text, "Error: " and all; the page's errorText takes the prefix off.
    (failure: unknown) => self.postMessage({ error: String(failure) }),
  );
});
