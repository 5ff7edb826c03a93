// The page's main module: starts the page, one step after another, in a fixed order.
// Each step is one small function; a step whose area has not arrived yet says so.
import "./shell/bundle-start-mark";
import { afterFirstPaint } from "./shell/after-first-paint";
import { setupCloseRequests } from "./shell/close-request";
import { setupFindAndFocus, setupViewModeButtons } from "./shell/find-focus";
import { setStatus, showError } from "./page/status";
import { applyShortcutLabels, setupGlobalShortcuts } from "./shell/shortcuts";
import { createWorkspaceLoaders, type WorkspaceLoaders } from "./shell/workspace-loaders";
import { setupWorkspaces } from "./shell/workspaces";
import { guardUpdateInstall } from "./shell/updates/install-guard";
import { mountUpdater } from "./shell/updates/update-panel";
import { installedFontFamilies, isDesktop } from "./page/bridge";
import { dropMissingFontFamilies } from "./shell/font-stacks";
import { addMarksFont, MARKS_FAMILY } from "./shell/marks-font";
import { addPageStyles } from "./shell/page-styles";
import { WELCOME_TEXT } from "./shell/welcome-text";
import { connectWriter, writerHooks } from "./page/writer-hooks";
import { connectExportTask } from "./shared/export-task-loader";
import { connectImportChunk } from "./shared/import-loader";
import { addToExportHistory } from "./export/export-history";
import { setupExportDialog } from "./export/export-ui";
import { setupAppearancePanel } from "./writer/appearance/appearance-panel";
import { setupDocumentButtons } from "./writer/document/document-buttons";
import { attachEditor, composing, connectPreview, editorText, writerEditor } from "./writer/document/document-state";
import { setupExternalChangeChecks } from "./writer/document/external-change";
import { connectDocumentFlow } from "./writer/document/flow-hooks";
import { setupOpenRequestPoller } from "./writer/document/open-request-poller";
import { createMarkdownEditor, loadHtmlTagLanguage, setupFormatToolbar, setupHistoryButtons, warmUpEditing } from "./writer/editor";
import { inlineDocumentImages } from "./writer/images/document-images";
import { setupWriterTools } from "./writer/images/writer-tools";
import { setupTableEditor } from "./writer/tables/table-editor";
import { setupToolsBarOverflow } from "./writer/tools-bar-overflow";
import { createPreviewWorker, setupPreview, type PreviewPipeline } from "./writer/preview/preview-pipeline";
import { onCaretMoved, setupCaretResume } from "./writer/recovery/caret-resume";
import { checkpointScheduler, flushAfterComposition } from "./writer/recovery/checkpoint";
import { setupRecoveryBanner } from "./writer/recovery/recovery-banner";

// 3. Recovery: the random page id and the checkpoint scheduler are made as their module
// loads; the caret of the bound document is saved when the page is left.
function startRecovery(): void {
  setupCaretResume();
}

// 4. The preview worker, then the editor with the welcome text, then the Writer tools bar,
// the table editor, the format and history buttons and the appearance panel.
let previewWorker: Worker;
let preview: PreviewPipeline | undefined;

function startPreviewWorker(): void {
  previewWorker = createPreviewWorker();
}
function startEditor(): void {
  const editor = createMarkdownEditor(document.getElementById("editor")!, WELCOME_TEXT, onEditorChange, onCaretMoved, {
    findBar: document.getElementById("find-bar") ?? undefined,
  });
  attachEditor(editor);
  flushAfterComposition(editor.view.contentDOM);
  connectWriter({
    freeze: (frozen) => editor.freeze(frozen),
    composing,
    find: () => editor.find(),
    measure: () => editor.view.requestMeasure(),
    text: editorText,
  });
  // Under WebDriver only: end-to-end tests read the whole text here, as the editor draws only the lines in sight.
  if (navigator.webdriver) Object.defineProperty(window, "quorvalexWriterText", { value: editorText });
  // The grammars of HTML inside Markdown come once the window has painted; the editor re-parses then,
  // and the editing code is run once out of sight, so the user's first key does not compile it.
  afterFirstPaint(() => loadHtmlTagLanguage().then(warmUpEditing).catch(showError));
}

// Every user change of the text (never a load).
function onEditorChange(): void {
  preview?.noteChange();
  checkpointScheduler.schedule();
}

function startWriterTools(): void {
  const view = writerEditor().view;
  const bar = setupWriterTools(view, showError);
  setupTableEditor(view, bar, showError);
  setupFormatToolbar(view, bar);
  setupHistoryButtons(view, bar);
  setupAppearancePanel(bar);
  setupToolsBarOverflow(bar);
}

// 5. The Converter and Publisher chunks, loaded on first use.
function startWorkspaceLoaders(): WorkspaceLoaders {
  return createWorkspaceLoaders({
    addToExportHistory,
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
  const editor = writerEditor();
  preview = setupPreview({ worker: previewWorker, view: editor.view, jump: (line) => editor.jump(line), showError });
  connectPreview({ reset: preview.reset, schedule: preview.schedulePreview });
  connectWriter({ setViewMode: preview.setViewMode });
  connectDocumentFlow();
}

// 7-9. The recovery banner, the document buttons, the export dialog and its history.
function startRecoveryBanner(): void {
  setupRecoveryBanner();
}
function startDocumentButtons(): void {
  setupDocumentButtons();
}
function startExportDialog(): void {
  setupExportDialog({ text: editorText, inlineImages: inlineDocumentImages, showError });
}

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

// 12. Checks for changes of the file on disk; a hidden page writes a recovery checkpoint.
function startExternalChangeChecks(): void {
  setupExternalChangeChecks();
}

// 13. The close request (desktop) or the leave-page question (plain browser).
function startCloseRequests(loaders: WorkspaceLoaders): void {
  setupCloseRequests(loaders.cancelBatch);
}

// 14. The open-request poller (desktop only).
function startOpenRequestPoller(): void {
  setupOpenRequestPoller();
}

// 15-16. The first preview, once the window has painted, and, last, the update panel.
function startFirstPreview(): void {
  afterFirstPaint(() => preview?.schedulePreview());
}
function startUpdatePanel(): void {
  mountUpdater(isDesktop, __QUORVALEX_VERSION__, guardUpdateInstall);
}

function start(): void {
  // The start-up bench reads these two marks to tell the bundle's loading from the start itself.
  performance.mark("main-start");
  // Before anything is laid out.
  addPageStyles();
  addMarksFont();
  dropMissingFontFamilies(installedFontFamilies, [MARKS_FAMILY]);
  const mac = applyShortcutLabels();
  // The conversion chunks, loaded on first use by whichever area asks.
  connectImportChunk(() => import("./import/import"));
  connectExportTask(() => import("./export/export-task"));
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
  performance.mark("main-started");
}

start();
