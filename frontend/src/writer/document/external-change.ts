// Noticing that the bound file changed on disk while it is open. A check runs outside the
// busy guard, so its answer counts only when no guarded operation started meanwhile.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { pageState } from "../../page/page-state";
import { checkpointDraft } from "../recovery/checkpoint";
import { composing } from "./document-state";

const CHECK_INTERVAL_MS = 3000;
let checking = false;

export async function checkExternalChange(): Promise<void> {
  if (!isDesktop || pageState.busy || !pageState.bound || checking) return;
  if (document.visibilityState === "hidden" || composing() || document.querySelector("dialog[open]")) return;
  checking = true;
  const counter = pageState.guardCounter;
  try {
    const changed = await invokeCommand<boolean>("document_changed");
    const banner = document.getElementById("external");
    if (banner && counter === pageState.guardCounter && !pageState.busy) banner.hidden = changed !== true;
  } catch {
    // The banner keeps its state; the next check asks again.
  } finally {
    checking = false;
  }
}

export function setupExternalChangeChecks(): void {
  const check = () => void checkExternalChange();
  window.addEventListener("focus", check);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") check();
    else if (!composing()) void checkpointDraft();
  });
  window.addEventListener("pagehide", () => {
    if (!composing()) void checkpointDraft();
  });
  setInterval(check, CHECK_INTERVAL_MS);
}
