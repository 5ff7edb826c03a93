// What a failed export may say to the user: the sentences the export road throws as plain
// errors, or the cancellation; an error the engine raised (a fault in our code or in a
// library, a failed chunk load, a value that could not be copied) says only that the
// conversion failed, never the engine's words.
import { WORKER_FAILED } from "../page/conversion-runtime";

const ENGINE_ERRORS = [TypeError, RangeError, ReferenceError, SyntaxError, EvalError, URIError, AggregateError];

export function ownFailure(failure: unknown): unknown {
  if (failure instanceof DOMException) return failure.name === "AbortError" ? failure : new Error(WORKER_FAILED);
  const own = failure instanceof Error && !ENGINE_ERRORS.some((kind) => failure instanceof kind) && failure.message.trim() !== "";
  return own ? failure : new Error(WORKER_FAILED);
}
