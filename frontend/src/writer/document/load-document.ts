// Putting a document into the editor: New, Open, Reload, an accepted open request, a
// restored draft and an import all come through here.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { pageState } from "../../page/page-state";
import { setStatus } from "../../page/status";
import { checkpointDraft } from "../recovery/checkpoint";
import { cancelCaretSave, restoreCaret, saveCaretNow } from "../recovery/caret-resume";
import { previewSide, setBaseline, writerEditor } from "./document-state";
import { showDocumentName, type Opened } from "./opened";

function hide(id: string): void {
  const element = document.getElementById(id);
  if (element) element.hidden = true;
}

export function loadDocument(text: string, name: string, bound: boolean, documentId: string | null): void {
  saveCaretNow();
  cancelCaretSave();
  pageState.documentId = bound ? documentId : null;
  const editor = writerEditor();
  editor.load(text);
  if (pageState.busy) editor.freeze(true);
  setBaseline(editor.view.state.doc);
  pageState.dirty = false;
  pageState.bound = bound;
  pageState.formatLabel = /\.txt$/i.test(name) ? "Plain text" : "Markdown";
  previewSide().reset();
  hide("external");
  hide("import-notice");
  showDocumentName(name);
  const caret = document.getElementById("caret");
  if (caret) caret.textContent = "Ln 1, Col 1";
  setStatus();
  previewSide().schedule();
  if (pageState.documentId) restoreCaret(pageState.documentId);
  void checkpointDraft();
}

/** A record from open, reload or an open request: bound to its file. */
export function loadOpened(opened: Opened): void {
  loadDocument(opened.text, opened.name, true, opened.document_id);
}

/**
 * Text that belongs to no file yet (a restored draft, an import): the native document is
 * emptied first, then the text goes in as a user change, so it reads as unsaved.
 */
export async function loadUnsavedText(text: string, name: string): Promise<void> {
  if (isDesktop) await invokeCommand("new_document");
  loadDocument("", name, false, null);
  writerEditor().view.dispatch({ changes: { from: 0, insert: text }, userEvent: "input" });
}
