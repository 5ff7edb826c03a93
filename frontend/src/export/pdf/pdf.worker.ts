// The PDF export worker: a thin entry (see thin-worker-entry.ts) whose body writes PDFs.
import { answerWithBody, raiseUnanswerable } from "../../shared/thin-worker-entry";

answerWithBody(() => import("./pdf-body"), raiseUnanswerable);
