// The Converter's page elements, taken once when the workspace is set up and looked up
// inside its own section, so no heading id of the Writer's preview can stand in for them.

export interface BatchElements {
  workspaceButton: HTMLButtonElement;
  close: HTMLButtonElement;
  files: HTMLButtonElement;
  sourceCount: HTMLElement;
  format: HTMLSelectElement;
  formats: HTMLElement;
  language: HTMLSelectElement;
  folder: HTMLButtonElement;
  folderPath: HTMLElement;
  start: HTMLButtonElement;
  retry: HTMLButtonElement;
  stop: HTMLButtonElement;
  report: HTMLButtonElement;
  message: HTMLElement;
  progress: HTMLProgressElement;
  progressLabel: HTMLElement;
  list: HTMLOListElement;
  empty: HTMLElement;
}

const IDS: Record<Exclude<keyof BatchElements, "workspaceButton">, string> = {
  close: "batch-close",
  files: "batch-files",
  sourceCount: "batch-source-count",
  format: "batch-format",
  formats: "batch-formats",
  language: "batch-language",
  folder: "batch-folder",
  folderPath: "batch-folder-path",
  start: "batch-start",
  retry: "batch-retry",
  stop: "batch-stop",
  report: "batch-report",
  message: "batch-message",
  progress: "batch-progress",
  progressLabel: "batch-progress-label",
  list: "batch-list",
  empty: "batch-empty",
};

function required<T extends Element>(element: T | null, what: string): T {
  if (!element) throw new Error(`The Converter's page element ${what} is missing.`);
  return element;
}

/** Looked up inside the Converter's own section, never in the Writer's preview. */
export function batchElements(): BatchElements {
  const workspace = required(document.querySelector("main#converter-workspace"), "converter-workspace");
  const found: Partial<BatchElements> = {
    workspaceButton: required(document.querySelector<HTMLButtonElement>('button[aria-controls="converter-workspace"]'), "batch"),
  };
  for (const [key, id] of Object.entries(IDS) as [keyof typeof IDS, string][]) {
    (found as Record<string, HTMLElement>)[key] = required(workspace.querySelector<HTMLElement>(`[id="${id}"]`), id);
  }
  return found as BatchElements;
}
