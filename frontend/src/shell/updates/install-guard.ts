// The guard around installing an update and restarting: never while another operation or a
// workspace's work runs, never past unsaved changes the user wants to keep, and always after a
// recovery checkpoint of the current text.
import { runGuarded } from "../../page/busy-guard";
import { pageState } from "../../page/page-state";
import { workIsRunning } from "../../page/running-work";
import { showError } from "../../page/status";
import { writerHooks } from "../../page/writer-hooks";

export const INSTALL_REFUSED = "Finish or cancel the current operation before installing an update.";

/** Runs `action` or refuses; passes on the action's own failure. */
export async function guardUpdateInstall(action: () => Promise<void>): Promise<void> {
  if (pageState.busy || workIsRunning()) {
    showError(new Error(INSTALL_REFUSED));
    return;
  }
  let failure: { error: unknown } | null = null;
  await runGuarded(async () => {
    if (!(await writerHooks.confirmDiscard())) return;
    await writerHooks.checkpoint();
    try {
      await action();
    } catch (error) {
      failure = { error };
    }
  });
  if (failure) throw (failure as { error: unknown }).error;
}
