// The Writer's Export dialog: format and paper, the notes before export, the run that writes
// a copy and saves it through the desktop's save dialog, and the buttons after an export.
import { invokeCommand, isDesktop } from "../page/bridge";
import { runGuarded } from "../page/busy-guard";
import { errorText, throwIfAborted } from "../page/conversion-runtime";
import { loadExportTask } from "../shared/export-task-loader";
import { loadOnce } from "../page/load-once";
import { displayPath } from "../shared/display-path";
import type { ExportOptions, ExportRecord, ExportResult, OutputFormat, PaperSize } from "../shared/export-records";
import { addToExportHistory, renderExportHistory, type OpenCommand } from "./export-history";
import { ownFailure } from "./own-failure";
import type { PdfPreview, PdfReview, PdfReviewReport } from "./pdf-preview";
import { reviewWarnings } from "./pdf-preview/review-warnings";

export interface ExportDialogNeeds {
  /** The editor's whole text. */
  text(): string;
  /** The text with the document's relative images written in as data URLs. */
  inlineImages(text: string): Promise<string>;
  showError(failure: unknown): void;
}

const DESKTOP_ONLY = "Export files from the desktop app.";
const CANCELLED_SAVE = "Export cancelled. Your draft is unchanged.";

const loadPdfPreview = loadOnce(() => import("./pdf-preview"));
// The notes read the text with the Markdown parser, which the first paint does not need.
const loadPreflightNotes = loadOnce(() => import("./preflight-notes"));

function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  return document.getElementById(id) as T;
}

function kibText(bytes: number): string {
  return `${(bytes / 1024).toFixed(1)} KiB`;
}

function sizeText(format: OutputFormat, result: ExportResult): string {
  if (format === "pdf" && result.pageCount !== undefined) {
    return ` PDF · ${result.pageCount} pages · ${(result.bytes.length / 1_048_576).toFixed(1)} MiB.`;
  }
  return ` ${kibText(result.bytes.length)}.`;
}

function withWarnings(message: string, warnings: string[]): string {
  return warnings.length > 0 ? `${message}\n${warnings.join(" ")}` : message;
}

function exportRecord(path: string, format: OutputFormat, result: ExportResult): ExportRecord {
  // Key order as stored: path, format, createdAt, bytes, pageCount, warnings.
  return {
    path,
    format,
    createdAt: new Date().toISOString(),
    bytes: result.bytes.length,
    pageCount: result.pageCount,
    warnings: result.warnings,
  };
}

export function setupExportDialog(needs: ExportDialogNeeds): void {
  const dialog = byId<HTMLDialogElement>("export-dialog");
  const formatSelect = byId<HTMLSelectElement>("export-format");
  const paperSelect = byId<HTMLSelectElement>("pdf-paper");
  const preflight = byId("export-preflight");
  const pdfOptions = byId("pdf-options");
  const message = byId("export-message");
  const actions = byId("export-actions");
  const stop = byId<HTMLButtonElement>("export-stop");
  const close = byId<HTMLButtonElement>("export-cancel");
  const start = byId<HTMLButtonElement>("export-start");
  const previewButton = byId<HTMLButtonElement>("export-preview");
  const historyDialog = byId<HTMLDialogElement>("export-history-dialog");

  // For the page's own work; the native commands' failures are sentences of their own.
  const showOwnError = (failure: unknown) => needs.showError(ownFailure(failure));
  let lastExport: ExportRecord | undefined;
  let running: AbortController | undefined;
  let preview: PdfPreview | undefined;
  // The last previewed PDF: saving the same text on the same paper saves these very bytes.
  let previewCache: { source: string; paper: PaperSize; result: ExportResult } | undefined;

  async function pdfPreview(): Promise<PdfPreview> {
    const { setupPdfPreview } = await loadPdfPreview();
    preview ??= setupPdfPreview(needs.showError, isDesktop ? saveReviewReport : undefined);
    return preview;
  }

  async function saveReviewReport(review: PdfReview): Promise<void> {
    const report: PdfReviewReport = {
      version: 1,
      createdAt: new Date().toISOString(),
      scope: "Generated PDF text geometry and source-fragment presence; visual review still required.",
      review,
    };
    const bytes = new TextEncoder().encode(JSON.stringify(report, null, 2));
    await runGuarded(async () => {
      const path = await invokeCommand<string | null>("export_document", { format: "json", name: "pdf-review", bytes });
      message.textContent = path === null ? "Report not saved. Your PDF preview is unchanged." : `Review report saved to ${displayPath(path)}`;
    });
  }

  function resetExportPreview(): void {
    if (previewCache) message.textContent = "";
    previewCache = undefined;
    preview?.clear().catch(showOwnError);
  }

  const format = () => formatSelect.value as OutputFormat;
  const paper = () => paperSelect.value as PaperSize;

  // Only the notes of the latest text and format are shown.
  let notesAsked = 0;
  function showExportNotes(): void {
    const asked = ++notesAsked;
    const text = needs.text();
    const chosen = format();
    loadPreflightNotes()
      .then(({ exportPreflightNotes }) => {
        if (asked !== notesAsked) return;
        const notes = exportPreflightNotes(text, chosen);
        preflight.textContent = notes.length > 0 ? `Before export: ${notes.join(" ")}` : "";
        preflight.hidden = notes.length === 0;
      })
      .catch(showOwnError);
  }

  function showFormatOptions(): void {
    pdfOptions.hidden = format() !== "pdf";
  }

  function setRunning(on: boolean): void {
    for (const control of [start, previewButton, close, formatSelect, paperSelect]) control.disabled = on;
    stop.disabled = !on;
  }

  async function runExport(previewOnly: boolean): Promise<void> {
    if (start.disabled) return;
    actions.hidden = true;
    message.textContent = "Preparing your copy…";
    setRunning(true);
    const controller = new AbortController();
    running = controller;
    const chosen = format();
    const name = byId("filename").textContent || "Untitled.md";
    // The save command answers sentences of its own; everything before it may be the engine's.
    let saving = false;
    try {
      const text = needs.text();
      if (!isDesktop && !previewOnly) throw new Error(DESKTOP_ONLY);
      const source = chosen === "md" ? text : await needs.inlineImages(text);
      const { exportSource } = await loadExportTask();
      const options: ExportOptions = {
        signal: controller.signal,
        paper: paper(),
        progress: (progressText) => {
          message.textContent = progressText;
        },
      };
      const cached = chosen === "pdf" && previewCache?.source === source && previewCache.paper === options.paper;
      const result = cached ? previewCache!.result : await exportSource(source, chosen, options);
      throwIfAborted(controller.signal);
      if (previewOnly) {
        const shown = await (await pdfPreview()).show(result.bytes, source, options);
        if (!shown) return;
        const reviewed = { ...result, warnings: [...new Set([...result.warnings, ...reviewWarnings(shown.review)])] };
        previewCache = { source, paper: options.paper!, result: reviewed };
        message.textContent = withWarnings(`PDF preview · ${shown.pages} pages · ${kibText(result.bytes.length)}. Nothing saved.`, reviewed.warnings);
        return;
      }
      saving = true;
      const path = await invokeCommand<string | null>("export_document", { format: chosen, name, bytes: result.bytes });
      if (path === null) {
        message.textContent = CANCELLED_SAVE;
        return;
      }
      lastExport = exportRecord(path, chosen, result);
      addToExportHistory(lastExport);
      actions.hidden = false;
      message.textContent = withWarnings(`Exported to ${displayPath(path)}.${sizeText(chosen, result)}`, result.warnings);
    } catch (failure) {
      message.textContent = errorText(saving ? failure : ownFailure(failure));
    } finally {
      running = undefined;
      setRunning(false);
    }
  }

  function openExportRecord(record: ExportRecord, command: OpenCommand): void {
    invokeCommand(command, { path: record.path }).catch(needs.showError);
  }

  function openLastExport(command: OpenCommand): void {
    if (isDesktop && lastExport) openExportRecord(lastExport, command);
  }

  function showHistory(): void {
    renderExportHistory(openExportRecord);
    historyDialog.showModal();
  }

  byId("export").addEventListener("click", () => {
    showFormatOptions();
    showExportNotes();
    dialog.showModal();
  });
  byId("export-history").addEventListener("click", showHistory);
  byId("view-export-history").addEventListener("click", showHistory);
  byId("export-history-close").addEventListener("click", () => historyDialog.close());
  formatSelect.addEventListener("change", () => {
    showFormatOptions();
    showExportNotes();
    resetExportPreview();
  });
  paperSelect.addEventListener("change", resetExportPreview);
  dialog.addEventListener("close", resetExportPreview);
  start.addEventListener("click", () => void runGuarded(() => runExport(false)));
  previewButton.addEventListener("click", () => void runGuarded(() => runExport(true)));
  stop.addEventListener("click", () => running?.abort());
  close.addEventListener("click", () => dialog.close());
  // Escape during a run cancels the conversion and keeps the dialog open.
  dialog.addEventListener("cancel", (event) => {
    if (!running) return;
    event.preventDefault();
    running.abort();
  });
  byId("open-export-file").addEventListener("click", () => openLastExport("open_export_file"));
  byId("open-export-folder").addEventListener("click", () => openLastExport("open_export_folder"));

  showFormatOptions();
}
