// The long-lived preview worker. Its entry holds nothing that another chunk imports: WebKit runs a
// module worker's own script a second time when a chunk imports from it (the formula chunk did),
// and two copies then answered every request, so the page got a second, out-of-step reply to each.
import type { PreviewReply, PreviewRequest } from "./preview-messages";

const early: MessageEvent<PreviewRequest>[] = [];
const hold = (event: MessageEvent<PreviewRequest>) => early.push(event);
self.addEventListener("message", hold);

import("./preview-answers").then(
  ({ startAnswering }) => {
    self.removeEventListener("message", hold);
    startAnswering(early);
  },
  () => {
    // Without its code the worker still answers each request, as a failure the page reports.
    const fail = (event: MessageEvent<PreviewRequest>) => {
      const reply: PreviewReply = { revision: event.data?.revision ?? -1, headings: [], blocks: null, characters: 0, failed: true };
      self.postMessage(reply);
    };
    self.removeEventListener("message", hold);
    early.forEach(fail);
    self.addEventListener("message", fail);
  },
);
