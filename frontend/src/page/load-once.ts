/**
 * Wraps a loader so that every call shares its one promise; a failed load is forgotten, so
 * the next call tries again.
 */
export function loadOnce<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | undefined;
  return () => {
    if (!pending) {
      const attempt: Promise<T> = Promise.resolve()
        .then(load)
        .catch((failure: unknown) => {
          if (pending === attempt) pending = undefined;
          throw failure;
        });
      pending = attempt;
    }
    return pending;
  };
}
