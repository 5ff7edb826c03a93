// The long-lived preview worker: a thin entry that loads its body (see thin-worker-entry.ts).
import { answerWithBody } from "../../shared/thin-worker-entry";
import type { PreviewReply, PreviewRequest } from "./preview-messages";

// Without its code the worker still answers each request, as a failure the page reports.
answerWithBody<PreviewRequest>(
  () => import("./preview-answers"),
  (event) => {
    const reply: PreviewReply = { revision: event.data?.revision ?? -1, headings: [], blocks: null, characters: 0, failed: true };
    self.postMessage(reply);
  },
);
