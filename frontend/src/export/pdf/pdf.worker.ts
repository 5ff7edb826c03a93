// One PDF export job: a Markdown text in, the PDF's bytes out, transferred. Started fresh for
// every job and terminated after its one reply.
import type { ExportRequest } from "../../shared/export-records";
import { pdfJob } from "./pdf-job";

self.addEventListener("message", (event: MessageEvent<ExportRequest>) => {
  pdfJob(event.data, self.location.href).then(
    (result) => self.postMessage(result, { transfer: [result.bytes.buffer] }),
    // The failure as text, "Error: " and all; the page's errorText takes the prefix off.
    (failure: unknown) => self.postMessage({ error: String(failure) }),
  );
});
