// What the Converter shows: its controls for the current state, the activity list and the
// progress bar. Every text from files or storage goes in as text, never as markup.
import { displayPath } from "../shared/display-path";
import type { BatchElements } from "./batch-elements";
import { batchProgress, canRetry, type ConversionItem } from "./conversion-items";

export type OpenCommand = "open_export_file" | "open_export_folder";

export interface BatchViewState {
  items: readonly ConversionItem[];
  sourceCount: number;
  folder: string | null;
  running: boolean;
}

function formatText(item: ConversionItem, fallback: string): string {
  const format: unknown = item.format;
  return typeof format === "string" && format !== "" ? format.toUpperCase() : fallback;
}

function timeText(time: unknown): string {
  if (typeof time !== "string") return "";
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? time : date.toLocaleString();
}

function hasPath(item: ConversionItem): item is ConversionItem & { path: string } {
  return typeof item.path === "string" && item.path !== "";
}

function lastComponent(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? "";
  return last === "" ? path : last;
}

/** The line under a row's name. */
export function rowLine(item: ConversionItem): string {
  const completed = item.status === "Completed";
  const state = completed ? `Converted to ${formatText(item, "output")} file` : item.status;
  const message = typeof item.message === "string" ? item.message : "";
  let line = `${state} · ${formatText(item, "Output")} · ${timeText(item.time)} · ${message}`;
  if (completed && typeof item.pageCount === "number") {
    line += ` · ${item.pageCount} ${item.pageCount === 1 ? "page" : "pages"}`;
  }
  if (completed && typeof item.bytes === "number") line += ` · ${(item.bytes / 1024).toFixed(1)} KiB`;
  return line;
}

function openButton(label: string, command: OpenCommand, path: string, open: (command: OpenCommand, path: string) => void) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = label;
  button.addEventListener("click", () => open(command, path));
  return button;
}

/** One entry per row; entries are kept and updated in place, so focus stays on a button. */
function renderList(list: HTMLOListElement, items: readonly ConversionItem[], open: (command: OpenCommand, path: string) => void) {
  while (list.children.length > items.length) list.lastElementChild!.remove();
  items.forEach((item, index) => {
    let entry = list.children[index] as HTMLLIElement | undefined;
    if (!entry) {
      entry = document.createElement("li");
      const name = document.createElement("strong");
      const line = document.createElement("span");
      line.className = "batch-row-line";
      const actions = document.createElement("div");
      actions.className = "button-row";
      entry.append(name, line, actions);
      list.append(entry);
    }
    const [name, line, actions] = entry.children as unknown as [HTMLElement, HTMLElement, HTMLElement];
    entry.dataset.status = typeof item.status === "string" ? item.status : "";
    name.textContent = hasPath(item) ? lastComponent(item.path) : item.name;
    line.textContent = rowLine(item);
    const path = hasPath(item) ? item.path : "";
    if (actions.dataset.path !== path) {
      actions.dataset.path = path;
      actions.replaceChildren(
        ...(path === ""
          ? []
          : [openButton("Open file", "open_export_file", path, open), openButton("Open folder", "open_export_folder", path, open)]),
      );
    }
  });
}

function sourceCountText(count: number): string {
  if (count === 0) return "No source files selected.";
  return count === 1 ? "1 source file selected." : `${count} source files selected.`;
}

function startText(state: BatchViewState): string {
  if (state.running) return "Converting…";
  if (state.sourceCount === 0) return "Choose files first";
  return state.folder === null ? "Choose folder first" : "Convert to folder";
}

export function renderBatch(
  elements: BatchElements,
  state: BatchViewState,
  open: (command: OpenCommand, path: string) => void,
): void {
  const { items, running } = state;
  const sources = state.sourceCount > 0;
  const ready = sources && state.folder !== null;

  elements.start.disabled = running || !ready;
  elements.start.textContent = startText(state);
  elements.start.setAttribute("aria-busy", String(running));
  elements.start.classList.toggle("primary", ready);
  elements.files.disabled = running;
  elements.files.classList.toggle("primary", !sources);
  elements.folder.disabled = running || !sources;
  elements.folder.classList.toggle("primary", sources && state.folder === null);
  elements.folderPath.textContent = state.folder === null ? "No output folder selected." : displayPath(state.folder);
  elements.sourceCount.textContent = sourceCountText(state.sourceCount);
  elements.retry.disabled = running || !ready || !items.some(canRetry);
  elements.stop.disabled = !running;
  elements.close.disabled = running;
  elements.language.disabled = running;
  elements.report.disabled = running || items.length === 0;

  const progress = batchProgress(items);
  elements.progress.hidden = items.length === 0;
  elements.progress.classList.toggle("has-failures", items.some((item) => item.status === "Failed"));
  elements.progress.value = progress.value;
  elements.progressLabel.hidden = items.length === 0;
  const active = progress.active;
  elements.progressLabel.textContent =
    `${progress.finished} of ${progress.total} outputs finished` +
    (active ? ` · ${active.name} → ${formatText(active, "Output")} · ${active.status}` : "");

  renderList(elements.list, items, open);
  elements.empty.hidden = items.length > 0;
}
