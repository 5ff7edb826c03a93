// A picked file on its way to Markdown, as the native pickers send it, and what an import
// takes besides the file. The Writer's import, the Converter and the import chunk share these.

export type SourceKind = "md" | "txt" | "html" | "docx" | "pdf" | "xlsx" | "pptx" | "image" | "unknown";

export interface Source {
  /** The picked file's name. */
  name: string;
  kind: SourceKind;
  /** The file's text, for md, txt and html. */
  text: string | null;
  /** The file's bytes, for the other kinds. */
  bytes: number[] | null;
  /** Why a batch file could not be read; null otherwise. */
  error: string | null;
}

export interface ImportOptions {
  /** Cancels the import; every route tests it before each long step. */
  signal?: AbortSignal;
  /** Short progress texts for the user. */
  progress?: (text: string) => void;
  /** Told once, after a successful import, what the route simplified. */
  notice?: (text: string) => void;
  /** Language of text recognition. */
  language?: string;
}

export type ImportSource = (source: Source, options?: ImportOptions) => Promise<string>;
