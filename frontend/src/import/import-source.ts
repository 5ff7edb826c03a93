// One source to Markdown, by the route its kind selects.
import { checkConversionBudget } from "../shared/conversion-budget";
import type { ImportOptions, Source, SourceKind } from "../shared/source";
import { throwIfAborted } from "../page/conversion-runtime";
import { readDocx } from "./docx/read-docx";
import { importMarkdown } from "./import-markdown";
import { readOffice } from "./office/read-office";

/**
 * A reader turns a source of its kind into Markdown. It tests `options.signal` before each
 * long step (`throwIfAborted`), may report `options.progress` texts, tells `options.notice`
 * once what it simplified, and fails with a sentence for the user. A reader that needs a large
 * library or a worker loads or starts it inside, so nothing of it loads before its route runs.
 */
export type SourceReader = (source: Source, options: ImportOptions) => Promise<string>;

async function readMarkdown(source: Source): Promise<string> {
  const text = source.text ?? "";
  checkConversionBudget(text);
  return text;
}

async function readTextOrHtml(source: Source): Promise<string> {
  return importMarkdown(source.text ?? "", source.kind);
}

const loadMedia = () => import("./media");

/** A route of the media chunk, which reads a picked file's bytes. */
function mediaReader(route: "imageText" | "pdfText"): SourceReader {
  return async (source, options) => (await loadMedia())[route](Uint8Array.from(source.bytes ?? []), options);
}

/** Loads the media chunk ahead of a picture or PDF import; a failure shows at the import itself. */
export function prepareImport(): void {
  loadMedia().catch(() => undefined);
}

const READERS: Partial<Record<SourceKind, SourceReader>> = {
  md: readMarkdown,
  txt: readTextOrHtml,
  html: readTextOrHtml,
  docx: readDocx,
  xlsx: readOffice,
  pptx: readOffice,
  image: mediaReader("imageText"),
  pdf: mediaReader("pdfText"),
};

export async function importSource(source: Source, options: ImportOptions = {}): Promise<string> {
  throwIfAborted(options.signal);
  if (source.error !== null && source.error !== undefined) throw new Error(source.error);
  // A kind without a reader fails as the text routes do: "Choose a DOCX, TXT or HTML file."
  const reader = READERS[source.kind] ?? readTextOrHtml;
  return reader(source, options);
}
