// The Converter workspace's chunk, loaded the first time the Converter is opened.

/** One written output, as the export history keeps it. */
export interface ExportRecord {
  path: string;
  format: string;
  createdAt: string;
  warnings: string[];
  bytes: number;
  pageCount?: number;
}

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
