// Reads a document into one string a slice at a time, in the page's idle periods: copying a large text
// at once holds the page for several milliseconds, long enough to delay the keystroke that comes then.
import type { Text } from "@codemirror/state";

/** How much of the text one step copies: well under a millisecond. */
const sliceLength = 64 * 1024;
/** How long a step may go on where the page has no idle callbacks. */
const stepWithoutIdleMs = 3;
/** How long an idle period is waited for before the next step runs anyway. */
const idleTimeoutMs = 1000;

interface Deadline {
  timeRemaining(): number;
}

function whenIdle(step: (deadline: Deadline) => void): void {
  if (typeof requestIdleCallback === "function") {
    requestIdleCallback(step, { timeout: idleTimeoutMs });
    return;
  }
  setTimeout(() => {
    const started = performance.now();
    step({ timeRemaining: () => stepWithoutIdleMs - (performance.now() - started) });
  }, 0);
}

/** The text of `doc`, copied in idle time. */
export function idleText(doc: Text): Promise<string> {
  return new Promise((resolve) => {
    // Joined as it grows: the engine links the slices and lays them out flat once, when the store copies the text.
    let text = "";
    let at = 0;
    const step = (deadline: Deadline) => {
      do {
        const end = Math.min(doc.length, at + sliceLength);
        text += doc.sliceString(at, end);
        at = end;
      } while (at < doc.length && deadline.timeRemaining() > 0);
      if (at < doc.length) whenIdle(step);
      else resolve(text);
    };
    whenIdle(step);
  });
}
