// The Writer header's Find and Focus buttons.
import { pageState } from "../page/page-state";
import { writerHooks } from "../page/writer-hooks";

export function isFocusMode(): boolean {
  return document.body.classList.contains("focused");
}

export function setFocusMode(on: boolean): void {
  document.body.classList.toggle("focused", on);
  const button = document.getElementById("focus");
  if (button) button.textContent = on ? "Exit focus" : "Focus";
  writerHooks.measure();
}

export function setupFindAndFocus(): void {
  document.getElementById("find")?.addEventListener("click", () => {
    // The search panel lives in the editor, which Read view hides.
    if (pageState.viewMode === "read") writerHooks.setViewMode("source");
    writerHooks.find();
  });
  document.getElementById("focus")?.addEventListener("click", () => setFocusMode(!isFocusMode()));
}

/** The view-mode group of the Writer header. */
export function setupViewModeButtons(): void {
  for (const button of document.querySelectorAll<HTMLButtonElement>(".modes button[data-mode]")) {
    button.addEventListener("click", () => writerHooks.setViewMode(button.dataset.mode as typeof pageState.viewMode));
  }
}
