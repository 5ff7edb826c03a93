// Text recognition off the page's thread. The engine starts from the core that the page
// compiled and the models it unpacked, handed over with the first request; it finds which
// way up each picture is, turns it upright and reads it, and serves the pictures that
// follow (the pages of one import) until the page ends this worker.
import { startCore, type StartedCore, type TessApi } from "./ocr-core";
import { ORIENTATION_MODEL, RECOGNITION_FAILED, recognitionProgress, type OcrEngineFiles, type OcrPicture, type OcrReply, type OcrRequest } from "./ocr-messages";
import { turnedPicture } from "./picture-turns";

// The engine's modes: recognition by the LSTM engine only; orientation by the model made for it.
const LSTM_ONLY = 1;
const ORIENTATION_ENGINE = 0;
const AUTOMATIC_SEGMENTATION = "3";
/**
 * From this margin over the next best guess the engine's orientation is taken as it is (its
 * own default margin); below it, as on a page of a few lines, both readings are made and the
 * more confident one kept.
 */
const SURE_ORIENTATION_MARGIN = 7;
/** Quarter turns clockwise that make upright a page found in each of the engine's orientations. */
const TURNS_BY_ORIENTATION = [0, 3, 2, 1];

interface Engine {
  started: StartedCore;
  language: string;
  reader: TessApi;
  orienter: TessApi;
}

let engine: Promise<Engine> | null = null;
/** The highest percentage reported for this request: a second reading of a page never goes back. */
let reported = -1;

function reportProgress(percent: number): void {
  // The engine counts its layout analysis in the first 30 percent.
  const fraction = Math.min(1, Math.max(0, (percent - 30) / 70));
  if (Math.round(fraction * 100) <= reported) return;
  reported = Math.round(fraction * 100);
  self.postMessage({ progress: recognitionProgress(fraction) });
}

async function startEngine(files: OcrEngineFiles, language: string): Promise<Engine> {
  const started = await startCore(files.variant, files.core, reportProgress);
  const { FS, TessBaseAPI } = started.core;
  const paths = Object.keys(files.models).map((name) => {
    const path = `./${name}.traineddata`;
    FS.writeFile(path, files.models[name]!);
    return path;
  });
  const reader = new TessBaseAPI();
  const orienter = new TessBaseAPI();
  try {
    if (reader.Init(null, language, LSTM_ONLY) !== 0 || orienter.Init(null, ORIENTATION_MODEL, ORIENTATION_ENGINE) !== 0) {
      throw new Error("the models could not be loaded");
    }
  } finally {
    // The engine holds what it read; the copies in its file system are not needed again.
    for (const path of paths) FS.unlink(path);
  }
  reader.SetVariable("tessedit_pageseg_mode", AUTOMATIC_SEGMENTATION);
  return { started, language, reader, orienter };
}

function engineFor(request: OcrRequest): Promise<Engine> {
  if (engine === null) {
    if (request.engine === undefined) return Promise.reject(new Error("no engine files"));
    engine = startEngine(request.engine, request.language);
  }
  return engine;
}

function setPicture({ started: { core, memory } }: Engine, api: TessApi, picture: OcrPicture): void {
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
function orientationOf(engine: Engine, picture: OcrPicture): Orientation {
  const { core } = engine.started;
  setPicture(engine, engine.orienter, picture);
  const results = new core.OSResults();
  try {
    if (!engine.orienter.DetectOS(results)) return { turns: 0, sure: true };
    const { orientation_id: orientation, oconfidence: margin } = results.best_result;
    return { turns: TURNS_BY_ORIENTATION[orientation] ?? 0, sure: margin >= SURE_ORIENTATION_MARGIN };
  } finally {
    core.destroy(results);
    engine.orienter.Clear();
  }
}

interface Reading extends OcrReply {
  confidence: number;
}

function readTurned(engine: Engine, picture: OcrPicture, turns: number): Reading {
  setPicture(engine, engine.reader, turnedPicture(picture, turns));
  try {
    if (engine.reader.Recognize(null) !== 0) throw new Error("recognition failed");
    return { text: engine.reader.GetUTF8Text() ?? "", turns, confidence: engine.reader.MeanTextConf() };
  } finally {
    engine.reader.Clear();
  }
}

function read(engine: Engine, picture: OcrPicture): OcrReply {
  const { turns, sure } = orientationOf(engine, picture);
  let reading = readTurned(engine, picture, turns);
  if (turns !== 0 && !sure) {
    const asItComes = readTurned(engine, picture, 0);
    if (asItComes.confidence >= reading.confidence) reading = asItComes;
  }
  return { text: reading.text, turns: reading.turns };
}

async function recognize(request: OcrRequest): Promise<void> {
  reported = -1;
  try {
    const reply = read(await engineFor(request), request.picture);
    self.postMessage(reply);
  } catch {
    // An engine that failed once is not trusted with the next page; the page starts a new worker.
    engine = null;
    self.postMessage({ error: RECOGNITION_FAILED });
  }
}

// One request at a time, in the order they came.
let queue = Promise.resolve();
self.addEventListener("message", (event: MessageEvent<OcrRequest>) => {
  queue = queue.then(() => recognize(event.data));
});
