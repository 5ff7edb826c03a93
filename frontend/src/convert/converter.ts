// The Converter workspace's chunk, loaded the first time the Converter is opened: the sources,
// the output formats and folder, the batch with Stop and Retry, and the saved report.
import { invokeCommand } from "../page/bridge";
import { errorText } from "../page/conversion-runtime";
import { loadExportTask } from "../shared/export-task-loader";
import { importPicked, loadImportChunk, prepareImport } from "../shared/import-loader";
import { reportRunningWork } from "../page/running-work";
import type { ExportRecord, OutputFormat } from "../shared/export-records";
import type { Source } from "../shared/source";
import { showStatusMessage } from "../shared/status-message";
import { batchElements } from "./batch-elements";
import { ConversionBatch } from "./batch-run";
import { renderBatch, type OpenCommand } from "./batch-view";
import { conversionReport, makeItems, readStoredItems, storeItems, summaryParts, type ConversionItem } from "./conversion-items";
import { setupFormatChoices } from "./format-choices";

export type { ExportRecord };

export interface BatchControl {
  /** Stops a running batch; does nothing when none runs. */
  cancel(): void;
}

const MAX_SOURCES = 8;
const DESKTOP_ONLY = "Choose files from the desktop app.";
const TOO_MANY = "Choose up to 8 files.";
const RUNNING = "Converting. Review progress and results below.";
const STOPPING = "Stopping. Completed outputs will be kept.";
const NOT_AVAILABLE = "The output is no longer available.";

export async function setupBatch(isDesktop: boolean, onHistory: (record: ExportRecord) => void): Promise<BatchControl> {
  const elements = batchElements();
  let sources: Source[] = [];
  let folder: string | null = null;
  let items: ConversionItem[] = readStoredItems(localStorage);

  const batch = new ConversionBatch({
    importSource: async (source, options) => (await loadImportChunk()).importSource(source, options),
    exportSource: async (text, format, options) => (await loadExportTask()).exportSource(text, format, options),
    writeOutput: (name, format, bytes) => invokeCommand("write_conversion_output", { name, format, bytes }),
    onHistory,
    changed: refresh,
    store,
  });
  reportRunningWork("converter-batch", () => batch.running);
  const formats = setupFormatChoices(elements.format, elements.formats, () => {
    if (batch.running) return;
    remakeItems();
    showGuidance();
    refresh();
  });

  function showMessage(text: string): void {
    showStatusMessage(elements.message, text);
  }

  /** The closing counts, failures set apart when there are any. */
  function showSummary(): void {
    const { completed, failed, cancelled } = summaryParts(items);
    let failures: string | HTMLElement = failed.text;
    if (failed.count > 0) {
      failures = document.createElement("strong");
      failures.className = "batch-failures";
      failures.textContent = failed.text;
    }
    showStatusMessage(elements.message, [`${completed} · `, failures, ` · ${cancelled}`]);
  }

  /** Where the keyboard goes when a batch ends: back to the button that started it, when it can take it. */
  function focusAfterBatch(trigger: HTMLButtonElement): void {
    const now = document.activeElement;
    if (now !== elements.stop && now !== document.body && now !== null) return;
    const target = [trigger, elements.start, elements.files].find((button) => !button.disabled);
    target?.focus();
  }

  function store(): void {
    storeItems(localStorage, items);
  }

  function open(command: OpenCommand, path: string): void {
    invokeCommand(command, { path }).catch(() => showMessage(NOT_AVAILABLE));
  }

  function refresh(): void {
    formats.setDisabled(batch.running);
    renderBatch(elements, { items, sourceCount: sources.length, folder, running: batch.running }, open);
  }

  function showGuidance(): void {
    if (sources.length === 0) showMessage(`Next: choose source files. Output: ${formats.mainLabel()}.`);
    else if (folder === null) showMessage("Next: choose an output folder.");
    else showMessage("Ready to convert. Existing files are never overwritten.");
  }

  function remakeItems(): void {
    items = makeItems(sources, formats.chosen(), new Date().toISOString());
    store();
  }

  async function pickSources(): Promise<void> {
    if (batch.running) return;
    if (!isDesktop) return showMessage(DESKTOP_ONLY);
    prepareImport(elements.language.value);
    let kept: Source[] = [];
    try {
      const picked = await invokeCommand<Source[] | null>("pick_conversion_sources");
      // A batch may have started while the dialog was open: its sources and rows stay.
      if (picked === null || batch.running) return;
      if (picked.length > MAX_SOURCES) return showMessage(TOO_MANY);
      sources = kept = picked;
      remakeItems();
      showGuidance();
      refresh();
    } catch (failure) {
      showMessage(errorText(failure));
    } finally {
      importPicked(kept);
    }
  }

  async function pickFolder(): Promise<void> {
    if (batch.running || sources.length === 0) return;
    try {
      const picked = await invokeCommand<string | null>("pick_output_directory");
      // The native side writes into the folder picked last, so it shows even when a batch started
      // while the dialog was open; that batch's message stays.
      if (picked !== null) folder = picked;
      if (!batch.running) showGuidance();
      refresh();
    } catch (failure) {
      showMessage(errorText(failure));
    }
  }

  async function runBatch(retry: boolean): Promise<void> {
    if (batch.running || sources.length === 0 || folder === null) return;
    const trigger = retry ? elements.retry : elements.start;
    const fromTrigger = [trigger, document.body, null].includes(document.activeElement as HTMLElement | null);
    showMessage(RUNNING);
    const running = batch.run(items, sources, elements.language.value, retry);
    // The pressed button is disabled now: the keyboard goes to the one control that acts.
    if (fromTrigger) elements.stop.focus();
    try {
      await running;
      showSummary();
    } catch (failure) {
      showMessage(errorText(failure));
    } finally {
      focusAfterBatch(trigger);
    }
  }

  function cancel(): void {
    if (batch.stop()) showMessage(STOPPING);
  }

  async function saveReport(): Promise<void> {
    if (batch.running || items.length === 0) return;
    const bytes = new TextEncoder().encode(conversionReport(items, new Date().toISOString()));
    try {
      const path = await invokeCommand<string | null>("export_document", { format: "json" satisfies OutputFormat, name: "conversion-report", bytes });
      showMessage(path === null ? "Report not saved." : "Report saved.");
    } catch {
      showMessage("Report could not be saved. Choose a new filename.");
    }
  }

  elements.files.addEventListener("click", () => void pickSources());
  elements.folder.addEventListener("click", () => void pickFolder());
  elements.start.addEventListener("click", () => void runBatch(false));
  elements.retry.addEventListener("click", () => void runBatch(true));
  elements.stop.addEventListener("click", cancel);
  elements.report.addEventListener("click", () => void saveReport());
  // Each later opening of the workspace (the first one is this set-up).
  elements.workspaceButton.addEventListener("click", () => {
    if (!batch.running) showGuidance();
  });

  showGuidance();
  refresh();
  return { cancel };
}
