// The import chunk, loaded once per page for the Writer's import and the Converter alike. The
// shell names the chunk at start-up, so neither area imports the import area's code.
import { loadOnce } from "../page/load-once";
import type { ImportOptions, Source } from "./source";

export interface ImportChunk {
  importSource(source: Source, options?: ImportOptions): Promise<string>;
  /** Starts loading the code that a picture or PDF import runs first. */
  prepareImport(): void;
}

let loadChunk: () => Promise<ImportChunk> = () => Promise.reject(new Error("The import chunk is not connected."));

export const loadImportChunk = loadOnce(() => loadChunk());

export function connectImportChunk(load: () => Promise<ImportChunk>): void {
  loadChunk = load;
}

/**
 * Loads the import code while the user picks a file, so the import starts as soon as the file
 * is there. A failure shows when the import itself loads the code.
 */
export function prepareImport(): void {
  loadImportChunk().then((chunk) => chunk.prepareImport(), () => undefined);
}
