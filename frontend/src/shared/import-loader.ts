// The import chunk, loaded once per page for the Writer's import and the Converter alike. The
// shell names the chunk at start-up, so neither area imports the import area's code.
import { loadOnce } from "../page/load-once";
import type { ImportOptions, Source, SourceKind } from "./source";

export interface ImportChunk {
  importSource(source: Source, options?: ImportOptions): Promise<string>;
  /** Starts loading the code that a picture or PDF import runs first, and the recognition engine for `language`. */
  prepareImport(language?: string): void;
  /** Ends the engine that `prepareImport` started when none of the picked kinds needs it. */
  importPicked(kinds: readonly SourceKind[]): void;
}

let loadChunk: () => Promise<ImportChunk> = () => Promise.reject(new Error("The import chunk is not connected."));

export const loadImportChunk = loadOnce(() => loadChunk());

export function connectImportChunk(load: () => Promise<ImportChunk>): void {
  loadChunk = load;
}

/**
 * Loads the import code, and starts the recognition engine for `language`, while the user picks
 * files, so a picture's import starts as soon as the file is there. Call `importPicked` once
 * the chooser has closed. A failure shows when the import itself loads the code.
 */
export function prepareImport(language?: string): void {
  loadImportChunk().then((chunk) => chunk.prepareImport(language), () => undefined);
}

/** What the chooser gave (nothing when it was closed or failed): an engine started for a pick that needs none is ended. */
export function importPicked(sources: readonly Source[]): void {
  loadImportChunk().then((chunk) => chunk.importPicked(sources.map((source) => source.kind)), () => undefined);
}
