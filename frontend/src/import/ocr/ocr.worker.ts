// Text recognition off the page's thread, one engine for the page's life. The engine starts
// from the core that the page compiled and the language models it unpacked, handed over with
// the first request, and reads every picture that follows. A picture is read as it comes;
// only one that reads poorly is checked for which way up it is, so the orientation model is
// loaded by the first such page, if any.
import { startCore, type StartedCore, type TessApi } from "./ocr-core";
import { unpackedModel } from "./ocr-engine-files";
import { ORIENTATION_MODEL, RECOGNITION_FAILED, recognitionProgress, type OcrEngineFiles, type OcrPicture, type OcrReply, type OcrRequest } from "./ocr-messages";
import { unevenlyLit } from "./lighting";
import { turnedPicture } from "./picture-turns";

// The engine's modes: recognition by the LSTM engine only; orientation by the model made for it.
const LSTM_ONLY = 1;
const ORIENTATION_ENGINE = 0;
const AUTOMATIC_SEGMENTATION = "3";
// The engine's thresholding: one level for the whole page (Otsu's), or one for each
// neighbourhood (Sauvola's), which a shadow across the page needs but which loses faint
// print on evenly lit paper.
const WHOLE_PAGE_THRESHOLD = "0";
const LOCAL_THRESHOLD = "2";
/**
 * A page read this confidently as it comes is upright (or sideways text the layout analysis
 * already turned): upright pages read at 90 to 95, upside-down and sideways ones at 35 to 61.
 */
const WELL_READ_CONFIDENCE = 80;
/**
 * From this margin over the next best guess the engine's orientation is taken as it is (its
 * own default margin); below it, as on a page of a few lines, the more confident of the two
 * readings is kept.
 */
const SURE_ORIENTATION_MARGIN = 7;
/** Quarter turns clockwise that make upright a page found in each of the engine's orientations. */
const TURNS_BY_ORIENTATION = [0, 3, 2, 1];

interface Engine {
  started: StartedCore;
  reader: TessApi;
  /** Started by the first page that reads poorly. */
  orienter?: Promise<TessApi>;
}

let engine: Engine | null = null;
/** The highest percentage reported for this request: a second reading of a page never goes back. */
let reported = -1;

function reportProgress(percent: number): void {
  // The engine counts its layout analysis in the first 30 percent.
  const fraction = Math.min(1, Math.max(0, (percent - 30) / 70));
  if (Math.round(fraction * 100) <= reported) return;
  reported = Math.round(fraction * 100);
  self.postMessage({ progress: recognitionProgress(fraction) });
}

/** An engine API initialised from `models`, whose copies in the engine's file system go once read. */
function initialised(started: StartedCore, models: Record<string, Uint8Array>, language: string, mode: number): TessApi {
  const { FS, TessBaseAPI } = started.core;
  const paths = Object.entries(models).map(([name, bytes]) => {
    const path = `./${name}.traineddata`;
    FS.writeFile(path, bytes);
    return path;
  });
  const api = new TessBaseAPI();
  try {
    if (api.Init(null, language, mode) !== 0) throw new Error("the models could not be loaded");
  } finally {
    for (const path of paths) FS.unlink(path);
  }
  return api;
}

async function startEngine(files: OcrEngineFiles, language: string): Promise<Engine> {
  const started = await startCore(files.variant, files.core, reportProgress);
  const reader = initialised(started, files.models, language, LSTM_ONLY);
  reader.SetVariable("tessedit_pageseg_mode", AUTOMATIC_SEGMENTATION);
  return { started, reader };
}

function orienterOf(engine: Engine): Promise<TessApi> {
  engine.orienter ??= unpackedModel(ORIENTATION_MODEL).then((bytes) => initialised(engine.started, { [ORIENTATION_MODEL]: bytes }, ORIENTATION_MODEL, ORIENTATION_ENGINE));
  return engine.orienter;
}

function setPicture({ started: { core, memory } }: Engine, api: TessApi, picture: OcrPicture, thresholding: string): void {
  api.SetVariable("thresholding_method", thresholding);
  const size = picture.pixels.length;
  const pointer = core._malloc(size);
  try {
    new Uint8Array(memory.buffer, pointer, size).set(picture.pixels);
    // The engine copies the picture.
    api.SetImage(pointer, picture.width, picture.height, picture.channels, picture.width * picture.channels);
  } finally {
    core._free(pointer);
  }
  if (picture.dpi > 0) api.SetSourceResolution(Math.round(picture.dpi));
}

interface Orientation {
  turns: number;
  sure: boolean;
}

/** Quarter turns clockwise that make `picture` upright, as the orientation model sees it. */
async function orientationOf(engine: Engine, picture: OcrPicture, thresholding: string): Promise<Orientation> {
  const orienter = await orienterOf(engine);
  const { core } = engine.started;
  setPicture(engine, orienter, picture, thresholding);
  const results = new core.OSResults();
  try {
    if (!orienter.DetectOS(results)) return { turns: 0, sure: true };
    const { orientation_id: orientation, oconfidence: margin } = results.best_result;
    return { turns: TURNS_BY_ORIENTATION[orientation] ?? 0, sure: margin >= SURE_ORIENTATION_MARGIN };
  } finally {
    core.destroy(results);
    orienter.Clear();
  }
}

interface Reading extends OcrReply {
  confidence: number;
}

function readTurned(engine: Engine, picture: OcrPicture, turns: number, thresholding: string): Reading {
  setPicture(engine, engine.reader, turnedPicture(picture, turns), thresholding);
  try {
    if (engine.reader.Recognize(null) !== 0) throw new Error("recognition failed");
    return { text: engine.reader.GetUTF8Text() ?? "", turns, confidence: engine.reader.MeanTextConf() };
  } finally {
    engine.reader.Clear();
  }
}

async function read(engine: Engine, picture: OcrPicture): Promise<OcrReply> {
  const thresholding = unevenlyLit(picture) ? LOCAL_THRESHOLD : WHOLE_PAGE_THRESHOLD;
  const asItComes = readTurned(engine, picture, 0, thresholding);
  if (asItComes.confidence >= WELL_READ_CONFIDENCE) return { text: asItComes.text, turns: 0 };
  const { turns, sure } = await orientationOf(engine, picture, thresholding);
  if (turns === 0) return { text: asItComes.text, turns: 0 };
  const turned = readTurned(engine, picture, turns, thresholding);
  const reading = sure || turned.confidence > asItComes.confidence ? turned : asItComes;
  return { text: reading.text, turns: reading.turns };
}

async function serve(request: OcrRequest): Promise<void> {
  reported = -1;
  try {
    if ("start" in request) {
      engine = await startEngine(request.start, request.language);
      self.postMessage({ ready: true });
    } else if ("warmUp" in request) {
      if (engine === null) throw new Error("no engine");
      readTurned(engine, request.warmUp, 0, WHOLE_PAGE_THRESHOLD);
      self.postMessage({ ready: true });
    } else {
      if (engine === null) throw new Error("no engine");
      self.postMessage(await read(engine, request.picture));
    }
  } catch {
    // The page ends a worker that failed and starts a new one.
    engine = null;
    self.postMessage({ error: RECOGNITION_FAILED });
  }
}

// One request at a time, in the order they came.
let queue = Promise.resolve();
self.addEventListener("message", (event: MessageEvent<OcrRequest>) => {
  queue = queue.then(() => serve(event.data));
});
