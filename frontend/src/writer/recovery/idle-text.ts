// Reads a document into one string a slice at a time, in the page's idle periods: copying a large text
// at once holds the page for several milliseconds, long enough to delay the keystroke that comes then.
import type { Text } from "@codemirror/state";
import { whenIdle, type Deadline } from "../when-idle";

/** How much of the text one step copies: well under a millisecond. */
const sliceLength = 64 * 1024;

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
