// The Writer's status line and the page's error banner.
import { errorText } from "./conversion-runtime";
import { pageState } from "./page-state";

function element(id: string): HTMLElement | null {
  return document.getElementById(id);
}

/** Shows `text`, or without one the document's usual state; keeps Save's label in step. */
export function setStatus(text?: string): void {
  const status = element("status");
  if (status) {
    status.textContent =
      text ?? (pageState.dirty ? "Unsaved changes" : pageState.bound ? "Saved on your device" : "Unsaved draft");
  }
  element("save")?.setAttribute("aria-label", pageState.dirty ? "Save unsaved changes" : "Save document");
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
