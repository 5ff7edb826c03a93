// Import to Markdown: one picked file becomes a new, unsaved Writer document, with a notice of
// what the conversion simplified. Cancel on the progress strip stops it.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { runGuarded } from "../../page/busy-guard";
import { importPicked, loadImportChunk, prepareImport } from "../../shared/import-loader";
import { setStatus } from "../../page/status";
import type { Source, SourceKind } from "../../shared/source";
import { confirmDiscard } from "./confirm-discard";
import { loadUnsavedText } from "./load-document";

export const IMPORT_IN_BROWSER = "Import documents from the desktop app.";
const IMPORT_TIME_LIMIT_MS = 180_000;

const DEFAULT_NOTICES: Partial<Record<SourceKind, string>> = {
  docx: "Imported main text. Layout and images are simplified.",
  pdf: "PDF text imported. Review reading order and recognized text.",
  image: "Text recognized locally. Review it for recognition errors.",
  xlsx: "Cell values imported. Formulas, charts and formatting are simplified.",
  pptx: "Slide text imported. Layout, charts and images are simplified.",
};

function element(id: string): HTMLElement {
  const found = document.getElementById(id);
  if (!found) throw new Error(`The page has no #${id}.`);
  return found;
}

/** report.docx → report-imported.md; a name without an extension is kept whole. */
export function importedName(name: string): string {
  return `${name.replace(/\.[^.]+$/, "")}-imported.md`;
}

/** Runs the import with the progress strip shown; Cancel and the time limit abort it. */
async function convert(source: Source): Promise<{ markdown: string; notice: string | undefined }> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), IMPORT_TIME_LIMIT_MS);
  const strip = element("conversion-progress");
  const label = element("conversion-progress-text");
  const stop = element("conversion-stop");
  const cancel = () => controller.abort();
  stop.addEventListener("click", cancel);
  strip.hidden = false;
  let notice: string | undefined;
  try {
    const { importSource } = await loadImportChunk();
    const markdown = await importSource(source, {
      signal: controller.signal,
      notice: (text) => (notice = text),
      progress: (text) => (label.textContent = text),
    });
    return { markdown, notice };
  } finally {
    clearTimeout(timer);
    stop.removeEventListener("click", cancel);
    strip.hidden = true;
  }
}

async function importIntoWriter(): Promise<void> {
  if (!isDesktop) throw new Error(IMPORT_IN_BROWSER);
  if (!(await confirmDiscard())) return;
  prepareImport();
  let source: Source | null = null;
  try {
    source = await invokeCommand<Source | null>("pick_import_source");
  } finally {
    importPicked(source ? [source] : []);
  }
  if (!source) return;
  setStatus("Importing document…");
  let converted: Awaited<ReturnType<typeof convert>>;
  try {
    converted = await convert(source);
  } catch (failure) {
    setStatus();
    throw failure;
  }
  await loadUnsavedText(converted.markdown, importedName(source.name));
  setStatus(converted.markdown === "" ? "Unsaved draft" : "Unsaved changes");
  const notice = converted.notice ?? DEFAULT_NOTICES[source.kind];
  if (notice) {
    element("import-notice-text").textContent = notice;
    element("import-notice").hidden = false;
  }
}

export function setupImportButton(): void {
  document.getElementById("import")?.addEventListener("click", () => void runGuarded(importIntoWriter));
  document.getElementById("import-dismiss")?.addEventListener("click", () => {
    element("import-notice").hidden = true;
  });
}
