// The export history: every saved export and Converter output, newest first, kept in the
// page's storage (the newest 50) and in memory for the page's whole life (all of them).
import { displayPath } from "../shared/display-path";
import type { ExportRecord } from "../shared/export-records";

const STORAGE_KEY = "quorvalex.export-history.v1";
const STORED_MAX = 50;

export type OpenCommand = "open_export_file" | "open_export_folder";

function isRecord(value: unknown): value is ExportRecord {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.path === "string" && typeof entry.format === "string" && typeof entry.createdAt === "string";
}

export function loadExportHistory(): ExportRecord[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? "[]");
    return Array.isArray(stored) ? stored.filter(isRecord).slice(0, STORED_MAX) : [];
  } catch {
    return [];
  }
}

export const exportHistory: ExportRecord[] = loadExportHistory();

export function saveExportHistory(): void {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(exportHistory.slice(0, STORED_MAX)));
  } catch {
    // Storage full or off: the history lives on in memory for this page.
  }
}

/** Puts a record at the front and stores the list; the list is rendered when its dialog opens. */
export function addToExportHistory(record: ExportRecord): void {
  exportHistory.unshift(record);
  saveExportHistory();
}

function fileName(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? "";
  return last === "" ? path : last;
}

function createdText(createdAt: string): string {
  return new Date(createdAt).toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
}

export function historyRowText(record: ExportRecord): string {
  let text = `${createdText(record.createdAt)}  ·  ${fileName(record.path)}  ·  ${record.format.toUpperCase()}`;
  if (record.format === "pdf" && typeof record.pageCount === "number") {
    text += ` · ${record.pageCount} ${record.pageCount === 1 ? "page" : "pages"}`;
  }
  if (typeof record.bytes === "number" && record.bytes !== 0) text += ` · ${(record.bytes / 1024).toFixed(1)} KiB`;
  return text;
}

function button(label: string, onClick: () => void): HTMLButtonElement {
  const made = document.createElement("button");
  made.type = "button";
  made.textContent = label;
  made.addEventListener("click", onClick);
  return made;
}

export function renderExportHistory(open: (record: ExportRecord, command: OpenCommand) => void): void {
  const list = document.getElementById("export-history-list")!;
  list.replaceChildren();
  document.getElementById("export-history-empty")!.hidden = exportHistory.length > 0;
  for (const record of exportHistory) {
    const row = document.createElement("li");
    const text = document.createElement("div");
    text.className = "history-text";
    const summary = document.createElement("span");
    summary.textContent = historyRowText(record);
    const path = document.createElement("small");
    path.className = "history-path";
    path.textContent = displayPath(record.path);
    text.append(summary, path);
    text.title = displayPath(record.path);
    const actions = document.createElement("div");
    actions.className = "history-actions";
    actions.append(
      button("Open file", () => open(record, "open_export_file")),
      button("Open folder", () => open(record, "open_export_folder")),
    );
    row.append(text, actions);
    list.append(row);
  }
}
