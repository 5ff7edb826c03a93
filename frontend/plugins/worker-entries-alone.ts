// WebKit runs a module worker's own script a second time when a chunk imports from it, and both
// copies then hold their state and answer every request. A worker build in which any chunk
// imports the worker's entry chunk fails here (see src/shared/thin-worker-entry.ts for the cure).
import type { Plugin, Rollup } from "vite";

/** "chunk → entry" for each chunk of `bundle` that imports an entry chunk, statically or not. */
export function chunksImportingEntries(bundle: Rollup.OutputBundle): string[] {
  const chunks = Object.values(bundle).filter((item): item is Rollup.OutputChunk => item.type === "chunk");
  const entries = new Set(chunks.filter((chunk) => chunk.isEntry).map((chunk) => chunk.fileName));
  return chunks.flatMap((chunk) => [...chunk.imports, ...chunk.dynamicImports].filter((name) => entries.has(name)).map((name) => `${chunk.fileName} → ${name}`));
}

export function workerEntriesAlone(): Plugin {
  return {
    name: "quorvalex-worker-entries-alone",
    apply: "build",
    generateBundle(_options, bundle) {
      const found = chunksImportingEntries(bundle);
      if (found.length > 0) this.error(`a chunk imports its worker's entry, which WebKit would run twice: ${found.join(", ")}`);
    },
  };
}
