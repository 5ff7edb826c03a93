// Running work in slices in the page's idle periods, so that a keystroke never waits behind it for long.

/** How long a step may go on where the page has no idle callbacks. */
const stepWithoutIdleMs = 3;
/** How long an idle period is waited for before the next step runs anyway. */
const idleTimeoutMs = 1000;

export interface Deadline {
  timeRemaining(): number;
}

/** Runs `step` in the next idle period, or soon with a short deadline where the page has none. */
export function whenIdle(step: (deadline: Deadline) => void): void {
  if (typeof requestIdleCallback === "function") {
    requestIdleCallback(step, { timeout: idleTimeoutMs });
    return;
  }
  setTimeout(() => {
    const started = performance.now();
    step({ timeRemaining: () => stepWithoutIdleMs - (performance.now() - started) });
  }, 0);
}
