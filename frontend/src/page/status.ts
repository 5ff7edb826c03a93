// The Writer's status line and the page's error banner.
import { errorText } from "./conversion-runtime";
import { pageState } from "./page-state";

function element(id: string): HTMLElement | null {
  return document.getElementById(id);
}

// A message stays until the user's next action brings a status of its own: the refreshes
// that follow a load, a view switch or a preview render must not wipe it before it is read.
let message: string | undefined;

/** Shows `text`, or without one the document's usual state; keeps Save's label in step. */
export function setStatus(text?: string): void {
  message = text;
  refreshStatus();
}

/** Shows the document's state again, keeping a message that `setStatus` was given. */
export function refreshStatus(): void {
  const status = element("status");
  const text = message ?? (pageState.dirty ? "Unsaved changes" : pageState.bound ? "Saved on your device" : "Unsaved draft");
  // This runs on every key: rewriting an unchanged line still lays out the window around it again.
  if (status && status.textContent !== text) status.textContent = text;
  const save = element("save");
  const label = pageState.dirty ? "Save unsaved changes" : "Save document";
  if (save && save.getAttribute("aria-label") !== label) save.setAttribute("aria-label", label);
}

/** Shows the failure's text in the error banner until the next guarded operation. */
export function showError(failure: unknown): void {
  const banner = element("error");
  if (!banner) return;
  banner.textContent = errorText(failure);
  banner.hidden = false;
}

export function hideError(): void {
  const banner = element("error");
  if (banner) banner.hidden = true;
}
