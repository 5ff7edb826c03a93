// The update panel on a page whose desktop host is scripted by the test (installed before this
// module loads): the updater's answers come from `window.updater`, and a download sends its
// progress as the native side does, as "updater:progress" events with the call's channel.
import { guardUpdateInstall } from "../../../../src/shell/updates/install-guard";
import { mountUpdater } from "../../../../src/shell/updates/update-panel";
import { reportRunningWork } from "../../../../src/page/running-work";
export { readUpdateState } from "../../../../src/shell/updates/update-state";

document.body.innerHTML = `<nav class="workspace-nav"></nav><div id="error" hidden></div>`;

export let batchRunning = false;
reportRunningWork("converter-batch", () => batchRunning);
export function setBatchRunning(running: boolean): void {
  batchRunning = running;
}

mountUpdater(true, "0.5.0", guardUpdateInstall);

const $ = (id: string) => document.getElementById(id)!;

export function click(id: string): void {
  ($(id) as HTMLButtonElement).click();
}

export function panel() {
  return {
    notice: !$("update-notice").hidden,
    status: $("update-status").textContent,
    action: $("update-action").hidden ? null : $("update-action").textContent,
    notes: document.querySelector<HTMLElement>(".update-notes")!.hidden ? null : document.querySelector(".update-notes-text")!.textContent,
    error: $("error").hidden ? null : $("error").textContent,
  };
}

/** Every status text shown from now on, in order. */
export const statuses: string[] = [];
new MutationObserver(() => statuses.push($("update-status").textContent ?? "")).observe($("update-status"), {
  childList: true, characterData: true, subtree: true,
});

export async function until(done: () => boolean): Promise<void> {
  const deadline = Date.now() + 10_000;
  while (!done() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));
}
