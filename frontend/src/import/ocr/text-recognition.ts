// Recognised text for the importers. One recognition worker serves the page: started from
// the page's compiled core and unpacked models by the first picture (or ahead of it, while
// the file chooser is open or the picture is prepared), it reads every later picture of every
// import with the engine it already set up. A recognition that is cancelled or fails ends it,
// and so do a while unused and a pick that brought no picture, since it holds the engine's
// memory; the next picture starts a new one.
import type { ImportOptions } from "../../shared/source";
import { cancellationError, runWorker, throwIfAborted } from "../../page/conversion-runtime";
import { engineFiles } from "./ocr-engine-files";
import { warmUpPicture } from "./warm-up-picture";
import { ocrLanguage, type OcrLanguage, type OcrPicture, type OcrReady, type OcrReply, type OcrRequest } from "./ocr-messages";

export const NO_READABLE_TEXT = "No readable text was found. Try a clearer image.";
export const TEXT_TOO_LONG = "Recognized text exceeds 1 MiB.";
const TEXT_LIMIT_BYTES = 1_048_576;
const RECOGNITION_TIME_LIMIT_MS = 120_000;
/** An engine unused this long is ended and its memory given back. */
const ENGINE_IDLE_MS = 300_000;

interface EngineWorker {
  worker: Worker;
  language: OcrLanguage;
  /** Settles when the engine's files are in the page. */
  files: Promise<unknown>;
  /** Settles when the engine has started. */
  ready: Promise<void>;
  /** Set by the first picture given to it. */
  used: boolean;
  /** Aborted when its worker is ended: its start and warm-up stop waiting, and one ended before its files came in never starts. */
  ended: AbortController;
}

let current: EngineWorker | null = null;
let idleTimer: ReturnType<typeof setTimeout> | undefined;
/** Pictures given to `recognizeText` and not yet read. */
let waiting = 0;
/** The pictures go to the worker one at a time, in the order they came. */
let queue: Promise<unknown> = Promise.resolve();

function endEngine(engine: EngineWorker): void {
  engine.ended.abort();
  engine.worker.terminate();
  if (current === engine) current = null;
}

/** Ends `engine` once it has been unused for a while. */
function endWhenIdle(engine: EngineWorker): void {
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    if (waiting === 0) endEngine(engine);
  }, ENGINE_IDLE_MS);
}

function startEngine(language: OcrLanguage): EngineWorker {
  const worker = new Worker(new URL("./ocr.worker.ts", import.meta.url), { type: "module" });
  const files = engineFiles(language);
  const engine: EngineWorker = {
    worker,
    language,
    files,
    used: false,
    ended: new AbortController(),
    ready: files.then((files) => {
      const request: OcrRequest = { start: files, language };
      return runWorker<OcrReady>(worker, request, { signal: engine.ended.signal, keepWorker: true }, RECOGNITION_TIME_LIMIT_MS).then(() => undefined);
    }),
  };
  engine.ready.then(
    () => {
      if (waiting === 0) warmUp(engine);
      endWhenIdle(engine);
    },
    () => endEngine(engine),
  );
  return engine;
}

/**
 * Has `engine`, set up before any picture came, read a few printed lines, as the first reading
 * costs the web view's compiling of the engine's code. A picture that comes meanwhile waits for
 * it; one that fails ends the engine, and the next picture starts a new one.
 */
function warmUp(engine: EngineWorker): void {
  const request: OcrRequest = { warmUp: warmUpPicture() };
  const { signal } = engine.ended;
  queue = queue.then(() => runWorker<OcrReady>(engine.worker, request, { signal, keepWorker: true }, RECOGNITION_TIME_LIMIT_MS).catch(() => endEngine(engine)));
}

function engineFor(language: OcrLanguage): EngineWorker {
  if (current?.language !== language) {
    if (current !== null) endEngine(current);
    current = startEngine(language);
  }
  return current;
}

/**
 * Starts the engine for `language` ahead of the first picture; an engine already there is left
 * as it is. Settles, never failing, once the engine's files are in the page: a picture prepared
 * after that leaves the page's thread to the download and compiling first, and is ready long
 * before the engine has set itself up in its worker.
 */
export function startTextRecognition(language?: string): Promise<void> {
  const engine = current ?? engineFor(ocrLanguage(language));
  return engine.files.then(() => undefined, () => undefined);
}

/** Ends an engine that has read no picture and has none to read, as one started for a pick that brought none. */
export function endUnusedTextRecognition(): void {
  if (current !== null && !current.used && waiting === 0) endEngine(current);
}

/** Waits for `step` until `signal` aborts; the step itself goes on. */
function untilAborted<T>(step: Promise<T>, signal?: AbortSignal): Promise<T> {
  if (signal === undefined) return step;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(cancellationError());
    if (signal.aborted) return onAbort();
    signal.addEventListener("abort", onAbort, { once: true });
    step.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
  });
}

function checkedText(reply: OcrReply): string {
  const text = (typeof reply?.text === "string" ? reply.text : "").trim();
  if (text === "") throw new Error(NO_READABLE_TEXT);
  if (new TextEncoder().encode(text).length > TEXT_LIMIT_BYTES) throw new Error(TEXT_TOO_LONG);
  return text;
}

async function read(picture: OcrPicture, options: ImportOptions): Promise<OcrReply> {
  const { signal, progress } = options;
  throwIfAborted(signal);
  const engine = engineFor(ocrLanguage(options.language));
  engine.used = true;
  // A cancel while the engine starts leaves it starting, for the next import.
  await untilAborted(engine.ready, signal);
  try {
    return await runWorker<OcrReply>(engine.worker, { picture } satisfies OcrRequest, { signal, progress, keepWorker: true }, RECOGNITION_TIME_LIMIT_MS);
  } catch (failure) {
    // runWorker has ended the worker: cancelling stops the engine at once.
    endEngine(engine);
    throw failure;
  } finally {
    if (current === engine) endWhenIdle(engine);
  }
}

/** The trimmed text of one picture, read the right way up. */
export function recognizeText(picture: OcrPicture, options: ImportOptions = {}): Promise<string> {
  waiting += 1;
  const reading = queue.then(() => read(picture, options)).finally(() => (waiting -= 1));
  queue = reading.catch(() => undefined);
  return reading.then(checkedText);
}
