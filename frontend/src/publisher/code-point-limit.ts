// A length limit counted in code points, where the maxlength attribute counts UTF-16 units
// and so takes only half as many emoji. As maxlength does, it cuts what was typed or pasted
// past the limit and leaves alone a longer value that a script put there (the checks block it).
import { codePoints } from "./platform-version";

export function limitCodePoints(field: HTMLInputElement | HTMLTextAreaElement, max: number): void {
  let before = 0;
  const cut = (): boolean => {
    const points = [...field.value];
    const excess = points.length - Math.max(max, before);
    if (excess <= 0) return false;
    // The inserted text ends at the caret.
    const caret = codePoints(field.value.slice(0, field.selectionEnd ?? field.value.length));
    const from = Math.max(0, caret - excess);
    points.splice(from, caret - from);
    field.value = points.join("");
    const offset = points.slice(0, from).join("").length;
    field.setSelectionRange(offset, offset);
    return true;
  };
  field.addEventListener("beforeinput", (event) => {
    if (!(event as InputEvent).isComposing) before = codePoints(field.value);
  });
  field.addEventListener("compositionstart", () => { before = codePoints(field.value); });
  field.addEventListener("input", (event) => {
    // The page's own events announce values it set itself.
    if (event.isTrusted && !(event as InputEvent).isComposing) cut();
  });
  // Text composed by an input method arrives in one piece once it is committed.
  field.addEventListener("compositionend", () => {
    if (cut()) field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
