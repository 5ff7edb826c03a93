// The Converter workspace's chunk, loaded the first time the Converter is opened.

import type { ExportRecord } from "../shared/export-records";

export type { ExportRecord };

export interface BatchControl {
  /** Stops a running batch; does nothing when none runs. */
  cancel(): void;
}

export async function setupBatch(
  _isDesktop: boolean,
  _onHistory: (record: ExportRecord) => void,
): Promise<BatchControl> {
  return { cancel() {} };
}
