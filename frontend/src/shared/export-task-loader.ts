// The export-task chunk, loaded once per page for the Writer's Export dialog and the Converter
// alike. The shell names the chunk at start-up, so the Converter does not import the export area.
import { loadOnce } from "../page/load-once";
import type { ExportOptions, ExportResult, OutputFormat } from "./export-records";

export interface ExportTaskChunk {
  exportSource(text: string, format: OutputFormat, options?: ExportOptions): Promise<ExportResult>;
}

let loadChunk: () => Promise<ExportTaskChunk> = () => Promise.reject(new Error("The export-task chunk is not connected."));

export const loadExportTask = loadOnce(() => loadChunk());

export function connectExportTask(load: () => Promise<ExportTaskChunk>): void {
  loadChunk = load;
}
