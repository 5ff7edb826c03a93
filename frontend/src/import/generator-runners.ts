// Two ways to step a generator that builds Markdown: at once, or on the page's main thread
// in short slices, so the page stays responsive and Cancel works meanwhile.
import { throwIfAborted } from "../page/conversion-runtime";

export { runToEnd } from "../shared/run-to-end";

const SLICE_MS = 6;

function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export async function runCooperatively<T>(
  generator: Generator<unknown, T, undefined>,
  options: { signal?: AbortSignal } = {},
): Promise<T> {
  let deadline = performance.now() + SLICE_MS;
  try {
    for (;;) {
      throwIfAborted(options.signal);
      const step = generator.next();
      if (step.done) return step.value;
      if (performance.now() >= deadline) {
        await nextTurn();
        deadline = performance.now() + SLICE_MS;
      }
    }
  } finally {
    generator.return(undefined as T);
  }
}
