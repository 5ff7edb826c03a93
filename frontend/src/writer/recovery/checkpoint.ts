// Recovery checkpoints: this page's draft record is written while the editor differs from
// its baseline and removed once it does not. Writes run strictly one after another, and the
// record and the decision are taken when the checkpoint is asked for, so a put can never
// overtake a later delete.
import { showError } from "../../shell/status";
import { composing, differsFromBaseline, editorText } from "../document/document-state";
import { CheckpointScheduler } from "./checkpoint-scheduler";
import { deleteDraft, putDraft, type DraftRecord } from "./drafts-store";

export const RECOVERY_UNAVAILABLE = "Draft recovery is unavailable. Save your document to keep your changes.";

/** Names this page's draft; a new one after every start or reload of the page. */
export const recoveryPageId: string = crypto.randomUUID();

export const checkpointScheduler = new CheckpointScheduler(() => void checkpointDraft(), composing);

let writeChain: Promise<void> = Promise.resolve();

function headingName(): string {
  return document.getElementById("filename")?.textContent || "Untitled.md";
}

/** One checkpoint; answers the write chain, which never rejects. */
export function checkpointDraft(): Promise<void> {
  checkpointScheduler.cancel();
  const record: DraftRecord = { id: recoveryPageId, name: headingName(), text: editorText(), updatedAt: Date.now() };
  const write = differsFromBaseline() ? () => putDraft(record) : () => deleteDraft(record.id);
  writeChain = writeChain.then(write).catch(() => showError(RECOVERY_UNAVAILABLE));
  return writeChain;
}

/** Before the program ends normally: no checkpoint left to run, and this page's draft gone. */
export async function releaseRecovery(): Promise<void> {
  checkpointScheduler.cancel();
  await writeChain;
  await deleteDraft(recoveryPageId);
}

/** A checkpoint held back by a composition runs once the composition has ended. */
export function flushAfterComposition(contentDOM: HTMLElement): void {
  contentDOM.addEventListener("compositionend", () => setTimeout(() => checkpointScheduler.flush(), 0));
}
