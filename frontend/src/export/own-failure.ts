// What a failed export may say to the user: the sentences the export road throws as plain
// errors, or the cancellation; an error the engine raised (a fault in our code or in a
// library, a failed chunk load, a value that could not be copied) says only that the
// conversion failed, never the engine's words. The engine's own error still goes to the
// console, so the fault behind the sentence can be found.
import { WORKER_FAILED } from "../page/conversion-runtime";

const ENGINE_ERRORS = [TypeError, RangeError, ReferenceError, SyntaxError, EvalError, URIError, AggregateError];

function hidden(failure: unknown): Error {
  console.error("Export failed:", failure);
  return new Error(WORKER_FAILED);
}

export function ownFailure(failure: unknown): unknown {
  if (failure instanceof DOMException) return failure.name === "AbortError" ? failure : hidden(failure);
  const own = failure instanceof Error && !ENGINE_ERRORS.some((kind) => failure instanceof kind) && failure.message.trim() !== "";
  return own ? failure : hidden(failure);
}
