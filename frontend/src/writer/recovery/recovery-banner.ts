// The banner that offers drafts left behind by an earlier page (a crash or a forced end),
// and Restore draft, which brings the newest back as an unsaved document.
import { runGuarded } from "../../page/busy-guard";
import { confirmDiscard } from "../document/confirm-discard";
import { loadUnsavedText } from "../document/load-document";
import { checkpointDraft, listStoredDrafts, recoveryCall, recoveryPageId } from "./checkpoint";
import { deleteDraft, listDrafts, type DraftRecord } from "./drafts-store";
import { recoverableDrafts, recoveredName } from "./recoverable-drafts";

let offered: DraftRecord[] = [];

function showBanner(): void {
  const banner = document.getElementById("recovery");
  if (!banner) return;
  const first = offered[0];
  banner.hidden = first === undefined;
  const details = document.getElementById("recovery-details");
  if (details && first) {
    const when = Number.isFinite(first.updatedAt) ? new Date(first.updatedAt).toLocaleString() : "";
    details.textContent = `${first.name} · ${when}`;
  }
}

async function restoreDraft(): Promise<void> {
  const record = offered[0];
  if (!record || !(await confirmDiscard())) return;
  await loadUnsavedText(record.text, recoveredName(record.name));
  await checkpointDraft();
  // The old copy goes only once the new one is safely stored.
  const stored = await recoveryCall(listDrafts);
  const own = stored.find((value) => (value as DraftRecord | null)?.id === recoveryPageId) as DraftRecord | undefined;
  if (own?.text === record.text) await recoveryCall(() => deleteDraft(record.id));
  offered = offered.filter((draft) => draft !== record);
  showBanner();
}

/** Reads the stored drafts (asynchronously) and wires Restore draft and Later. */
export function setupRecoveryBanner(): void {
  document.getElementById("recover-draft")?.addEventListener("click", () => void runGuarded(restoreDraft));
  document.getElementById("recovery-later")?.addEventListener("click", () => {
    const banner = document.getElementById("recovery");
    if (banner) banner.hidden = true;
  });
  void listStoredDrafts().then((records) => {
    if (!records) return;
    offered = recoverableDrafts(records, recoveryPageId);
    showBanner();
  });
}
