// Saving the editor text through the native side.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { pageState } from "../../page/page-state";
import { setStatus, showError } from "../../page/status";
import { checkpointDraft } from "../recovery/checkpoint";
import { editorDocument, retestDirty, setBaseline } from "./document-state";
import { showDocumentName, type Opened } from "./opened";

export const SAVE_IN_BROWSER = "Native file saving is available in the desktop app. This browser view is for interface validation.";

/** True when saved, false when not (plain browser, dialog cancelled); failures propagate. */
export async function saveWriterDocument(saveAs = false): Promise<boolean> {
  if (!isDesktop) {
    showError(SAVE_IN_BROWSER);
    return false;
  }
  const sent = editorDocument();
  const opened = await invokeCommand<Opened | null>("save_document", { text: sent.toString(), saveAs });
  if (opened === null) return false;
  pageState.documentId = opened.document_id;
  // What was sent is on disk now, even if the user typed on while the save ran.
  setBaseline(sent);
  pageState.bound = true;
  retestDirty();
  showDocumentName(opened.name);
  const external = document.getElementById("external");
  if (external) external.hidden = true;
  void checkpointDraft();
  setStatus();
  return true;
}
