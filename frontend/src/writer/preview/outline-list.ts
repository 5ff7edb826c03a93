// The outline's buttons kept in step with the document's headings while touching only what
// changed: an edit that renames one heading rewrites one button, and one that moves every
// heading below it (a new line above them) changes no button at all, since a click reads the
// heading's line when it happens.
import type { PreviewHeading } from "./preview-messages";

const sameButton = (a: PreviewHeading, b: PreviewHeading) => a.text === b.text && a.level === b.level;

export class OutlineList {
  private headings: readonly PreviewHeading[] = [];
  private buttons: HTMLButtonElement[] = [];

  constructor(private readonly container: HTMLElement, pick: (heading: PreviewHeading) => void) {
    container.addEventListener("click", (event) => {
      const button = event.target instanceof Element ? event.target.closest("button") : null;
      const index = button ? this.buttons.indexOf(button as HTMLButtonElement) : -1;
      if (index >= 0) pick(this.headings[index]!);
    });
  }

  show(next: readonly PreviewHeading[]): void {
    const old = this.headings;
    const most = Math.min(old.length, next.length);
    let start = 0;
    while (start < most && sameButton(old[start]!, next[start]!)) start++;
    let end = 0;
    while (end < most - start && sameButton(old[old.length - 1 - end]!, next[next.length - 1 - end]!)) end++;
    // Buttons in the changed run are rewritten in place; only a change of count adds or removes some.
    const changed = next.slice(start, next.length - end);
    const replaced = this.buttons.slice(start, old.length - end);
    const reused = Math.min(changed.length, replaced.length);
    for (let i = 0; i < reused; i++) fill(replaced[i]!, changed[i]!);
    for (const button of replaced.slice(reused)) button.remove();
    const added = changed.slice(reused).map((heading) => fill(document.createElement("button"), heading));
    if (added.length > 0) {
      const after = this.buttons[old.length - end];
      if (after) after.before(...added);
      else this.container.append(...added);
    }
    this.buttons.splice(start + reused, replaced.length - reused, ...added);
    this.headings = next;
  }

  clear(): void {
    this.headings = [];
    this.buttons = [];
    this.container.replaceChildren();
  }
}

function fill(button: HTMLButtonElement, heading: PreviewHeading): HTMLButtonElement {
  button.type = "button";
  if (button.textContent !== heading.text) button.textContent = heading.text;
  button.style.paddingLeft = `${12 + (heading.level - 1) * 10}px`;
  return button;
}
