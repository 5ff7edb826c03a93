// Page state that the shell and the Writer share; created once, in its start-up values.

export type ViewMode = "source" | "split" | "read";

export interface PageState {
  viewMode: ViewMode;
  /** A guarded operation runs (see `runGuarded`). */
  busy: boolean;
  /** Raised each time a guarded operation starts, so a late answer can tell it is stale. */
  guardCounter: number;
  /** "Markdown" or "Plain text", after the document's name. */
  formatLabel: string;
  /** The document belongs to a file on disk. */
  bound: boolean;
  /** The editor's text differs from the last load or save. */
  dirty: boolean;
  documentId: string | null;
}

export const pageState: PageState = {
  viewMode: "source",
  busy: false,
  guardCounter: 0,
  formatLabel: "Markdown",
  bound: false,
  dirty: false,
  documentId: null,
};
