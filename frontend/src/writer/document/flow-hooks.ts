// What the Writer does before the window closes: the question, then the recovery draft
// settled and removed. The caret is saved here too, since the process ends before the
// page could save it on "pagehide".
import { connectWriter } from "../../page/writer-hooks";
import { checkpointDraft, releaseRecovery } from "../recovery/checkpoint";
import { saveCaretNow } from "../recovery/caret-resume";
import { confirmDiscard } from "./confirm-discard";
import { checkExternalChange } from "./external-change";

export function connectDocumentFlow(): void {
  connectWriter({
    confirmDiscard,
    checkpoint: checkpointDraft,
    checkExternalChange: () => void checkExternalChange(),
    async releaseRecovery() {
      saveCaretNow();
      await releaseRecovery();
    },
  });
}
