// A generator of steps run at once, for callers that need no slices.

export function runToEnd<T>(generator: Generator<unknown, T, undefined>): T {
  for (;;) {
    const step = generator.next();
    if (step.done) return step.value;
  }
}
