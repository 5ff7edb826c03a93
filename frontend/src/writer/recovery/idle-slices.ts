// Hands a document over a slice at a time, in the page's idle periods: copying a large text
// at once holds the page for several milliseconds, long enough to delay the keystroke that comes then.
import type { Text } from "@codemirror/state";
import { whenIdle, type Deadline } from "../when-idle";

/** Gives `visit` the text of `doc` in order, in slices of at most `sliceLength`, in idle time. */
export function idleSlices(doc: Text, sliceLength: number, visit: (slice: string) => void): Promise<void> {
  return new Promise((resolve) => {
    let at = 0;
    const step = (deadline: Deadline) => {
      do {
        const end = Math.min(doc.length, at + sliceLength);
        visit(doc.sliceString(at, end));
        at = end;
      } while (at < doc.length && deadline.timeRemaining() > 0);
      if (at < doc.length) whenIdle(step);
      else resolve();
    };
    whenIdle(step);
  });
}
