// A module worker's entry that holds nothing another chunk imports. WebKit runs a worker's own
// script a second time when a chunk imports from it, and both copies then hold their state and
// answer every request; so the entry only keeps the messages that arrive while its body loads,
// then hands them on. The body is imported by the entry alone, never by a chunk.

/** What a worker's body module gives its entry. */
export interface WorkerBody<M> {
  /** Answers `early` (in the order received), then every later message. */
  startAnswering(early: readonly MessageEvent<M>[]): void;
}

/** The part of a worker's global scope the entry needs; a worker's `self` fits. */
export interface EntryScope {
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  removeEventListener(type: "message", listener: (event: MessageEvent) => void): void;
}

/**
 * Loads the body with `load` and lets it answer. When the body cannot load, `unanswerable` is
 * called for each request, held or later, so the page hears of it instead of waiting.
 */
export function answerWithBody<M>(
  load: () => Promise<WorkerBody<M>>,
  unanswerable: (event: MessageEvent<M>) => void,
  scope: EntryScope = self as unknown as EntryScope,
): void {
  const early: MessageEvent<M>[] = [];
  const hold = (event: MessageEvent<M>) => early.push(event);
  scope.addEventListener("message", hold);
  load().then(
    (body) => {
      scope.removeEventListener("message", hold);
      body.startAnswering(early);
    },
    () => {
      scope.removeEventListener("message", hold);
      early.forEach(unanswerable);
      scope.addEventListener("message", unanswerable);
    },
  );
}

/** For a worker whose page reads an error event as the failure: raises one for the request. */
export function raiseUnanswerable(): void {
  reportError(new Error("The worker's code could not be loaded."));
}
