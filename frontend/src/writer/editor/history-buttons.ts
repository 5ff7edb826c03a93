// Undo and Redo buttons for pointer users.
import { redo, undo } from "@codemirror/commands";
import type { EditorView } from "@codemirror/view";
import { mayEditText } from "./edit-guard";

function historyButton(view: EditorView, label: string, command: (view: EditorView) => boolean): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = label;
  button.addEventListener("click", () => {
    if (!mayEditText(view)) return;
    command(view);
    view.focus();
  });
  return button;
}

/** Appends the Undo and Redo group to the Writer tools bar. */
export function setupHistoryButtons(view: EditorView, bar: HTMLElement): void {
  const group = document.createElement("div");
  group.className = "writer-history";
  group.append(historyButton(view, "Undo", undo), historyButton(view, "Redo", redo));
  bar.append(group);
}
