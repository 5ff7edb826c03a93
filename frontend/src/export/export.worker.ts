// The export worker: a thin entry (see thin-worker-entry.ts) whose body writes every format
// but PDF. Started fresh for every job by exportSource and terminated after its one reply.
import { answerWithBody, raiseUnanswerable } from "../shared/thin-worker-entry";

answerWithBody(() => import("./export-body"), raiseUnanswerable);
