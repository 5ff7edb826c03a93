// Recovery checkpoints: this page's draft record is written while the editor differs from
// its baseline and removed once it does not. Writes run strictly one after another, and the
// record and the decision are taken when the checkpoint is asked for, so a put can never
// overtake a later delete.
import { showError } from "../../page/status";
import { composing, differsFromBaseline, editorDocument } from "../document/document-state";
import { CheckpointScheduler } from "./checkpoint-scheduler";
import { deleteDraft, listDrafts, PART_LENGTH, putDraft, putDraftInParts } from "./drafts-store";
import { idleSlices } from "./idle-slices";

export const RECOVERY_UNAVAILABLE = "Draft recovery is unavailable. Save your document to keep your changes.";

// randomUUID needs a secure context; a plain browser may show the page without one.
function randomPageId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Names this page's draft; a new one after every start or reload of the page. */
export const recoveryPageId: string = randomPageId();

// While the user types, a large document is stored a part at a time in idle time, between the keystrokes.
export const checkpointScheduler = new CheckpointScheduler(() => void checkpoint(true), composing);

let writeChain: Promise<void> = Promise.resolve();
// Once the user has been told, the unsaved-changes question alone guards the text: a store
// that stays broken must not keep the window from closing.
let unavailableTold = false;

/** The sentence in the error banner, for a store failure outside a guarded operation. */
function reportUnavailable(): void {
  unavailableTold = true;
  showError(RECOVERY_UNAVAILABLE);
}

/** A store call inside a guarded operation: its failure reads as the recovery sentence, never the browser's own error. */
export async function recoveryCall<T>(call: () => Promise<T>): Promise<T> {
  try {
    return await call();
  } catch {
    unavailableTold = true;
    throw new Error(RECOVERY_UNAVAILABLE);
  }
}

function headingName(): string {
  return document.getElementById("filename")?.textContent || "Untitled.md";
}

/** One checkpoint; answers the write chain, which never rejects. */
export function checkpointDraft(): Promise<void> {
  return checkpoint(false);
}

/** A checkpoint of the document as it is now; `inIdleTime`: a long text reaches the store in idle time. */
function checkpoint(inIdleTime: boolean): Promise<void> {
  checkpointScheduler.cancel();
  const doc = editorDocument();
  const header = { id: recoveryPageId, name: headingName(), updatedAt: Date.now() };
  const write = !differsFromBaseline()
    ? () => deleteDraft(header.id)
    : inIdleTime && doc.length > PART_LENGTH
      ? () => putDraftInParts(header, (store) => idleSlices(doc, PART_LENGTH, store))
      : () => putDraft({ ...header, text: doc.toString() });
  writeChain = writeChain.then(write).catch(reportUnavailable);
  return writeChain;
}

/**
 * Before the program ends normally: no checkpoint left to run, and this page's draft gone.
 * A broken store holds the window once, with the sentence; after that the close goes on.
 */
export async function releaseRecovery(): Promise<void> {
  checkpointScheduler.cancel();
  await writeChain;
  const told = unavailableTold;
  try {
    await recoveryCall(() => deleteDraft(recoveryPageId));
  } catch (failure) {
    if (!told) throw failure;
  }
}

/** At page start: the drafts that earlier pages left, or the sentence when the store cannot be read. */
export async function listStoredDrafts(): Promise<unknown[] | undefined> {
  try {
    return await listDrafts();
  } catch {
    reportUnavailable();
    return undefined;
  }
}

/** A checkpoint held back by a composition runs once the composition has ended. */
export function flushAfterComposition(contentDOM: HTMLElement): void {
  contentDOM.addEventListener("compositionend", () => setTimeout(() => checkpointScheduler.flush(), 0));
}
