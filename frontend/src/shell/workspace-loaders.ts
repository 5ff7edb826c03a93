// The Converter and the Publisher live in chunks of their own, loaded on first use.
import { isDesktop } from "../page/bridge";
import { loadOnce } from "../page/load-once";
import type { WorkspaceName } from "./workspaces";
import type { ExportRecord } from "../convert/converter";

export interface WorkspaceLoaderNeeds {
  /** Puts a written Converter output at the front of the export history and stores it. */
  addToExportHistory(record: ExportRecord): void;
  /** The Writer's file label and text, for a Publisher job. */
  writerSnapshot(): { title: string; markdown: string };
}

export interface WorkspaceLoaders {
  load(name: WorkspaceName): Promise<void>;
  /** Stops a running Converter batch; nothing when the Converter was never loaded. */
  cancelBatch(): void;
}

export function createWorkspaceLoaders(needs: WorkspaceLoaderNeeds): WorkspaceLoaders {
  let cancelBatch: () => void = () => {};
  const converter = loadOnce(async () => {
    const { setupBatch } = await import("../convert/converter");
    const batch = await setupBatch(isDesktop, (record) => needs.addToExportHistory(record));
    cancelBatch = () => batch.cancel();
  });
  const publisher = loadOnce(async () => {
    const { setupPublisher } = await import("../publisher/publisher");
    await setupPublisher(isDesktop, needs.writerSnapshot);
  });
  return {
    async load(name) {
      if (name === "converter") await converter();
      else if (name === "publisher") await publisher();
    },
    cancelBatch: () => cancelBatch(),
  };
}
