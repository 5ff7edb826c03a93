// What the shell asks of the Writer. The Writer's modules connect their own functions at
// start-up; until then each hook is a harmless default, so the frame runs on its own.
import type { ViewMode } from "./page-state";

export interface WriterHooks {
  /** Makes the editor read-only while a guarded operation runs. */
  freeze(frozen: boolean): void;
  /** An input-method composition runs in the editor. */
  composing(): boolean;
  /** Opens (or focuses) the editor's search panel. */
  find(): void;
  /** Asks the editor to measure its layout again. */
  measure(): void;
  /** The editor's whole text. */
  text(): string;
  setViewMode(mode: ViewMode): void;
  /** One poll of the file on disk. */
  checkExternalChange(): void;
  /** Whether the current document may be replaced or dropped. */
  confirmDiscard(): Promise<boolean>;
  /** Before the window closes: settle and remove this page's recovery draft. */
  releaseRecovery(): Promise<void>;
  /** A recovery checkpoint of the current text, written. */
  checkpoint(): Promise<void>;
}

export const writerHooks: WriterHooks = {
  freeze() {},
  composing: () => false,
  find() {},
  measure() {},
  text: () => "",
  setViewMode() {},
  checkExternalChange() {},
  confirmDiscard: () => Promise.resolve(true),
  releaseRecovery: () => Promise.resolve(),
  checkpoint: () => Promise.resolve(),
};

export function connectWriter(hooks: Partial<WriterHooks>): void {
  Object.assign(writerHooks, hooks);
}
