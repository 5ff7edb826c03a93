// The unsaved-changes question before the current document is replaced or dropped.
import { retestDirty } from "./document-state";
import { saveWriterDocument } from "./save-document";

type Choice = "cancel" | "discard" | "save";

function ask(dialog: HTMLDialogElement): Promise<Choice> {
  return new Promise((resolve) => {
    // Escape and any other way of closing keep "cancel".
    dialog.returnValue = "cancel";
    dialog.addEventListener("close", () => resolve(dialog.returnValue as Choice), { once: true });
    dialog.showModal();
  });
}

// Taken as the page starts: a preview heading "Unsaved" later carries the same id.
const unsavedDialog = document.getElementById("unsaved") as HTMLDialogElement | null;

/** True when the caller may replace the current document. A failed save propagates. */
export async function confirmDiscard(): Promise<boolean> {
  if (!retestDirty()) return true;
  const dialog = unsavedDialog;
  if (!dialog) return false;
  switch (await ask(dialog)) {
    case "discard":
      return true;
    case "save":
      return saveWriterDocument(false);
    default:
      return false;
  }
}
