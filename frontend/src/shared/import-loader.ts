// The import chunk, loaded once per page for the Writer's import and the Converter alike. The
// shell names the chunk at start-up, so neither area imports the import area's code.
import { loadOnce } from "../page/load-once";
import type { ImportOptions, Source } from "./source";

export interface ImportChunk {
  importSource(source: Source, options?: ImportOptions): Promise<string>;
}

let loadChunk: () => Promise<ImportChunk> = () => Promise.reject(new Error("The import chunk is not connected."));

export const loadImportChunk = loadOnce(() => loadChunk());

export function connectImportChunk(load: () => Promise<ImportChunk>): void {
  loadChunk = load;
}
