// What happens when the user asks to close the window. The native side never closes it by
// itself; it sends "request-close" and waits for the page to call `close_app`.
import { invokeCommand, isDesktop, listenEvent } from "../page/bridge";
import { runGuarded } from "../page/busy-guard";
import { pageState } from "../page/page-state";
import { showError } from "../page/status";
import { writerHooks } from "../page/writer-hooks";

export async function closeWindow(cancelBatch: () => void): Promise<void> {
  // Before the question, so a batch stops even when the user then keeps the window.
  cancelBatch();
  if (!(await writerHooks.confirmDiscard())) return;
  await writerHooks.releaseRecovery();
  await invokeCommand("close_app");
}

/** Desktop: the close reaction. Plain browser: the browser's own leave-page question. */
export function setupCloseRequests(cancelBatch: () => void): void {
  if (!isDesktop) {
    window.addEventListener("beforeunload", (event) => {
      if (pageState.dirty) event.preventDefault();
    });
    return;
  }
  // A request while another guarded operation runs is dropped and the window stays open.
  listenEvent("request-close", () => void runGuarded(() => closeWindow(cancelBatch))).catch(showError);
}
