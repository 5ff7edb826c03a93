// One Converter run: every row in turn, each source imported once, each output made by its
// format writer and written into the output folder, with Stop and a time limit per row.
import { cancellationError, errorText, throwIfAborted } from "../page/conversion-runtime";
import type { ExportOptions, ExportRecord, ExportResult, OutputFormat } from "../shared/export-records";
import type { ImportOptions, Source } from "../shared/source";
import type { ConversionItem } from "./conversion-items";

/** Import, format writing and the write together. */
export const ROW_TIME_LIMIT_MS = 180_000;

export const NOT_CONVERTED = "Not converted.";
export const STOPPED = "Stopped or reached the 3-minute limit.";
const SAVING = "Saving output…";
const NO_NOTES = "Converted with simplified formatting.";
const NOT_SAVED = "Output could not be saved.";

export interface BatchNeeds {
  importSource(source: Source, options: ImportOptions): Promise<string>;
  exportSource(text: string, format: OutputFormat, options: ExportOptions): Promise<ExportResult>;
  /** `write_conversion_output`: the written file's full path. */
  writeOutput(name: string, format: OutputFormat, bytes: Uint8Array): Promise<unknown>;
  onHistory(record: ExportRecord): void;
  /** A row changed: show it. */
  changed(): void;
  /** A row started or ended: keep the list. */
  store(): void;
}

interface CachedImport {
  sourceIndex: number;
  markdown: string;
  notice: string;
}

/**
 * Settles with `work`, or fails with the cancellation error as soon as `signal` aborts, so a
 * step that is slow to look at its signal cannot hold the batch past Stop or the time limit.
 */
function untilAborted<T>(work: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(cancellationError());
    if (signal.aborted) return onAbort();
    signal.addEventListener("abort", onAbort, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
  });
}

function clearOutput(item: ConversionItem): void {
  delete item.path;
  delete item.bytes;
  delete item.pageCount;
}

export class ConversionBatch {
  running = false;
  private stopRequested = false;
  private current: AbortController | undefined;

  constructor(private readonly needs: BatchNeeds) {}

  /** Stops a running batch: the current row is aborted, the rows after it are not started. */
  stop(): boolean {
    if (!this.running) return false;
    this.stopRequested = true;
    this.current?.abort();
    return true;
  }

  /**
   * Runs `items` (all, or in retry mode all but the completed ones) against `sources`, which
   * the rows' `sourceIndex` points into. Rows fail one by one; the batch goes on.
   */
  async run(items: ConversionItem[], sources: readonly Source[], language: string, retry: boolean): Promise<void> {
    if (this.running) return;
    this.running = true;
    this.stopRequested = false;
    try {
      for (const item of items) {
        if (retry && item.status === "Completed") continue;
        item.status = "Queued";
        item.message = "";
      }
      this.needs.changed();
      let cache: CachedImport | undefined;
      for (const item of items) {
        if (retry && item.status === "Completed") continue;
        clearOutput(item);
        item.time = new Date().toISOString();
        if (this.stopRequested) {
          item.status = "Cancelled";
          item.message = NOT_CONVERTED;
          this.needs.store();
          this.needs.changed();
          continue;
        }
        const imported = await this.runRow(item, sources[item.sourceIndex]!, language, cache);
        if (imported) cache = imported;
      }
    } finally {
      this.current = undefined;
      this.running = false;
      this.needs.store();
      this.needs.changed();
    }
  }

  /** One row from its start to its end; gives the import it made or reused, if it got that far. */
  private async runRow(
    item: ConversionItem,
    source: Source,
    language: string,
    cache: CachedImport | undefined,
  ): Promise<CachedImport | undefined> {
    const controller = new AbortController();
    const { signal } = controller;
    this.current = controller;
    const timer = setTimeout(() => controller.abort(), ROW_TIME_LIMIT_MS);
    const progress = (text: string) => {
      if (signal.aborted) return;
      item.message = text;
      this.needs.changed();
    };
    let imported: CachedImport | undefined;
    try {
      item.status = "Reading";
      item.message = "";
      this.needs.changed();
      this.needs.store();
      if (cache?.sourceIndex === item.sourceIndex) {
        imported = cache;
      } else {
        let notice = "";
        const markdown = await untilAborted(
          this.needs.importSource(source, { signal, progress, language, notice: (text) => (notice = text) }),
          signal,
        );
        throwIfAborted(signal);
        imported = { sourceIndex: item.sourceIndex, markdown, notice };
      }

      item.status = "Converting";
      this.needs.changed();
      const result = await untilAborted(this.needs.exportSource(imported.markdown, item.format, { signal, progress }), signal);
      // Nothing may be written once the row was stopped; the write itself is never cut short.
      throwIfAborted(signal);

      item.status = "Saving";
      item.message = SAVING;
      this.needs.changed();
      const path = await this.needs.writeOutput(item.name, item.format, result.bytes);
      // Only a written file's path makes a completed row.
      if (typeof path !== "string" || path === "") throw new Error(NOT_SAVED);

      const notes = [...(imported.notice === "" ? [] : [imported.notice]), ...result.warnings];
      item.path = path;
      item.status = "Completed";
      item.message = notes.length > 0 ? notes.join(" ") : NO_NOTES;
      item.bytes = result.bytes.length;
      if (result.pageCount !== undefined) item.pageCount = result.pageCount;
      this.needs.onHistory({
        path,
        format: item.format,
        createdAt: new Date().toISOString(),
        warnings: notes,
        bytes: item.bytes,
        ...(result.pageCount !== undefined ? { pageCount: result.pageCount } : {}),
      });
    } catch (failure) {
      item.status = signal.aborted ? "Cancelled" : "Failed";
      item.message = signal.aborted ? STOPPED : errorText(failure);
    } finally {
      clearTimeout(timer);
      this.current = undefined;
      this.needs.store();
      this.needs.changed();
    }
    return imported;
  }
}
