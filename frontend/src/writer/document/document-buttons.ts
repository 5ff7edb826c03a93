// New, Open, Import, Save, Save as, Reload file and Save draft as; each runs inside the busy
// guard, so a second click while one runs is dropped.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { runGuarded } from "../../page/busy-guard";
import { showError } from "../../page/status";
import { confirmDiscard } from "./confirm-discard";
import { setupImportButton } from "./import-into-writer";
import { loadDocument, loadOpened } from "./load-document";
import type { Opened } from "./opened";
import { saveWriterDocument } from "./save-document";

export const OPEN_IN_BROWSER = "Open documents from the desktop app.";

async function newDocument(): Promise<void> {
  if (!(await confirmDiscard())) return;
  if (isDesktop) await invokeCommand("new_document");
  loadDocument("", "Untitled.md", false, null);
}

async function openDocument(): Promise<void> {
  if (!isDesktop) {
    showError(OPEN_IN_BROWSER);
    return;
  }
  if (!(await confirmDiscard())) return;
  const opened = await invokeCommand<Opened | null>("open_document");
  if (opened) loadOpened(opened);
}

async function reloadDocument(): Promise<void> {
  if (!(await confirmDiscard())) return;
  loadOpened(await invokeCommand<Opened>("reload_document"));
}

function onClick(id: string, action: () => Promise<unknown>): void {
  document.getElementById(id)?.addEventListener("click", () => void runGuarded(action));
}

export function setupDocumentButtons(): void {
  onClick("new", newDocument);
  onClick("open", openDocument);
  setupImportButton();
  onClick("save", () => saveWriterDocument(false));
  onClick("save-as", () => saveWriterDocument(true));
  onClick("reload", reloadDocument);
  document.getElementById("recover-save")?.addEventListener("click", () => document.getElementById("save-as")?.click());
}
