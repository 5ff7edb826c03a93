// One source to Markdown, by the route its kind selects.
import { checkConversionBudget } from "../shared/conversion-budget";
import type { ImportOptions, Source, SourceKind } from "../shared/source";
import { throwIfAborted } from "../page/conversion-runtime";
import { readDocx } from "./docx/read-docx";
import { importMarkdown } from "./import-markdown";
import { readOffice } from "./office/read-office";
import { engineFiles } from "./ocr/ocr-engine-files";
import { ocrLanguage } from "./ocr/ocr-messages";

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
type MediaChunk = Awaited<ReturnType<typeof loadMedia>>;

/** A route of the media chunk, which reads a picked file's bytes. */
function mediaReader(route: "imageText" | "pdfText"): SourceReader {
  return async (source, options) => (await loadMedia())[route](Uint8Array.from(source.bytes ?? []), options);
}

/** Picked files of these kinds may need text recognition. */
const RECOGNISED_KINDS: ReadonlySet<SourceKind> = new Set(["image", "pdf"]);

/** The media chunk once `prepareImport` has started the engine; a failure shows at the import itself. */
let prepared: Promise<MediaChunk | undefined> = Promise.resolve(undefined);

/**
 * Loads the media chunk and starts the recognition engine ahead of a picture or PDF import: a
 * user's file chooser stays open long enough for the engine to set itself up. The engine's
 * files are fetched at once, without waiting for the chunk that starts it.
 */
export function prepareImport(language?: string): void {
  engineFiles(ocrLanguage(language)).catch(() => undefined);
  prepared = loadMedia().then(
    (media) => {
      void media.startTextRecognition(language);
      return media;
    },
    () => undefined,
  );
}

export function importPicked(kinds: readonly SourceKind[]): void {
  if (kinds.some((kind) => RECOGNISED_KINDS.has(kind))) return;
  void prepared.then((media) => media?.endUnusedTextRecognition());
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
