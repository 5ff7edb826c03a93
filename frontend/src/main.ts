// The page's main module: starts the page, one step after another, in a fixed order.
// Each step is one small function; a step whose area has not arrived yet says so.
import "./shell/styles/index.css";
import { setupCloseRequests } from "./shell/close-request";
import { setupFindAndFocus, setupViewModeButtons } from "./shell/find-focus";
import { setStatus, showError } from "./shell/status";
import { applyShortcutLabels, setupGlobalShortcuts } from "./shell/shortcuts";
import { createWorkspaceLoaders, type WorkspaceLoaders } from "./shell/workspace-loaders";
import { setupWorkspaces } from "./shell/workspaces";
import { writerHooks } from "./shell/writer-hooks";

// 3. Recovery: the random page id and the checkpoint scheduler arrive with recovery drafts.
function startRecovery(): void {}

// 4. The preview worker, then the editor with the welcome text, then the Writer tools bar,
// the table editor, the format and history buttons and the appearance panel.
function startPreviewWorker(): void {}
function startEditor(): void {}
function startWriterTools(): void {}

// 5. The Converter and Publisher chunks, loaded on first use.
function startWorkspaceLoaders(): WorkspaceLoaders {
  return createWorkspaceLoaders({
    addToExportHistory() {},
    writerSnapshot: () => ({
      title: document.getElementById("file")?.textContent || "Untitled",
      markdown: writerHooks.text(),
    }),
  });
}

// 6. Status line and error banner; preview scheduling, saving, links and loading a document
// come with the Writer's document flow and preview.
function startStatusLine(): void {
  setStatus();
}

// 7-9. The recovery banner, the document buttons, the export dialog and its history.
function startRecoveryBanner(): void {}
function startDocumentButtons(): void {}
function startExportDialog(): void {}

// 10. The workspace switcher shows the Writer.
function startWorkspaces(loaders: WorkspaceLoaders): void {
  setupWorkspaces(loaders.load, showError);
}

// 11. Find, Focus, the view modes and the global shortcuts.
function startWriterControls(mac: boolean): void {
  setupFindAndFocus();
  setupViewModeButtons();
  setupGlobalShortcuts(mac, () => writerHooks.composing());
}

// 12. Checks for changes of the file on disk come with the document flow.
function startExternalChangeChecks(): void {}

// 13. The close request (desktop) or the leave-page question (plain browser).
function startCloseRequests(loaders: WorkspaceLoaders): void {
  setupCloseRequests(loaders.cancelBatch);
}

// 14. The open-request poller (desktop only) comes with open requests.
function startOpenRequestPoller(): void {}

// 15-16. The first preview and, last, the update panel.
function startFirstPreview(): void {}
function startUpdatePanel(): void {}

function start(): void {
  const mac = applyShortcutLabels();
  // 2. The welcome text waits for the editor; the page state starts in its own module.
  startRecovery();
  startPreviewWorker();
  startEditor();
  startWriterTools();
  const loaders = startWorkspaceLoaders();
  startStatusLine();
  startRecoveryBanner();
  startDocumentButtons();
  startExportDialog();
  startWorkspaces(loaders);
  startWriterControls(mac);
  startExternalChangeChecks();
  startCloseRequests(loaders);
  startOpenRequestPoller();
  startFirstPreview();
  startUpdatePanel();
}

start();
