// Files handed to the program from outside (its command line, a second launch) wait in a
// queue on the native side; the page takes them one at a time, after the unsaved-changes
// question, and only while nothing else runs.
import { invokeCommand, isDesktop, listenEvent } from "../../page/bridge";
import { runGuarded } from "../../page/busy-guard";
import { pageState } from "../../page/page-state";
import { showError } from "../../page/status";
import { confirmDiscard } from "./confirm-discard";
import { composing } from "./document-state";
import { loadOpened } from "./load-document";
import type { Opened } from "./opened";

const POLL_INTERVAL_MS = 300;

interface Pending {
  id: number;
  name: string;
}

const poller = { requested: isDesktop, running: false, events: 0 };

async function takeRequest(pending: Pending): Promise<void> {
  let accept: boolean;
  try {
    accept = await confirmDiscard();
  } catch (failure) {
    poller.requested = false;
    throw failure;
  }
  const opened = await invokeCommand<Opened | null>("resolve_open", { id: pending.id, accept });
  if (!opened) return;
  // Through the switcher, so that a workspace still loading is not shown over the Writer.
  document.getElementById("workspace-writer")?.click();
  loadOpened(opened);
}

export async function pollOpenRequests(): Promise<void> {
  if (!poller.requested || poller.running || pageState.busy || composing()) return;
  if (document.querySelector("dialog[open]")) return;
  poller.running = true;
  const events = poller.events;
  try {
    const pending = await invokeCommand<Pending | null>("pending_open");
    if (pending === null) {
      if (poller.events === events) poller.requested = false;
      return;
    }
    await runGuarded(() => takeRequest(pending));
  } catch (failure) {
    poller.requested = false;
    showError(failure);
  } finally {
    poller.running = false;
  }
}

/** Desktop only: every "request-open" polls at once, and a timer polls while requests may wait. */
export function setupOpenRequestPoller(): void {
  if (!isDesktop) return;
  listenEvent("request-open", () => {
    poller.events += 1;
    poller.requested = true;
    void pollOpenRequests();
  }).catch(showError);
  setInterval(() => void pollOpenRequests(), POLL_INTERVAL_MS);
}
