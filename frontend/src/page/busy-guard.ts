// The busy guard: one user operation that talks to the native side or replaces the document
// at a time. A second one while the first runs is dropped, never queued.
import { pageState } from "./page-state";
import { hideError, showError } from "./status";
import { writerHooks } from "./writer-hooks";

// The sidebar's buttons stay enabled; a guarded operation started from one of them is
// dropped by the busy test instead.
const GUARDED_BUTTONS = "#writer-workspace .workspace-header button, #writer-workspace .document-meta button";

export async function runGuarded(operation: () => unknown): Promise<void> {
  if (pageState.busy) return;
  pageState.guardCounter += 1;
  pageState.busy = true;
  writerHooks.freeze(true);
  hideError();
  const buttons = [...document.querySelectorAll<HTMLButtonElement>(GUARDED_BUTTONS)];
  for (const button of buttons) button.disabled = true;
  try {
    await operation();
  } catch (failure) {
    showError(failure);
  } finally {
    pageState.busy = false;
    writerHooks.freeze(false);
    // Every one of them, also a button that was disabled before the operation began.
    for (const button of buttons) button.disabled = false;
    writerHooks.checkExternalChange();
  }
}
