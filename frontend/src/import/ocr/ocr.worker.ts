// Text recognition off the page's thread. The engine runs in a worker of its own, started
// here on the first request and kept for the requests that follow (the pages of one
// import), so its core and models load once; the page ends this worker, and the engine
// with it, when the import is over.
import { createWorker, OEM, PSM, type Worker as Engine } from "tesseract.js";
import { RECOGNITION_FAILED, recognitionProgress, type OcrRequest } from "./ocr-messages";

interface LoadedEngine {
  key: string;
  engine: Promise<Engine>;
}

let loaded: LoadedEngine | null = null;
let lastProgress = "";

function reportProgress(status: string, fraction: number): void {
  if (status !== "recognizing text") return;
  const text = recognitionProgress(fraction);
  if (text === lastProgress) return;
  lastProgress = text;
  self.postMessage({ progress: text });
}

async function startEngine({ base, language }: OcrRequest): Promise<Engine> {
  const engine = await createWorker(language, OEM.LSTM_ONLY, {
    workerPath: base + "worker.min.js",
    workerBlobURL: false,
    corePath: base + "tesseract-core-lstm.wasm.js",
    langPath: base,
    gzip: true,
    cacheMethod: "none",
    logger: (message) => reportProgress(message.status, message.progress),
    // Failures arrive as rejections of the calls.
    errorHandler: () => undefined,
  });
  try {
    await engine.setParameters({ tessedit_pageseg_mode: PSM.AUTO });
  } catch (failure) {
    await engine.terminate();
    throw failure;
  }
  return engine;
}

function engineFor(request: OcrRequest): Promise<Engine> {
  const key = `${request.base}\n${request.language}`;
  if (loaded?.key !== key) {
    void dropEngine();
    loaded = { key, engine: startEngine(request) };
  }
  return loaded.engine;
}

async function dropEngine(): Promise<void> {
  const previous = loaded;
  loaded = null;
  const engine = await previous?.engine.catch(() => null);
  await engine?.terminate();
}

async function recognize(request: OcrRequest): Promise<void> {
  lastProgress = "";
  try {
    const engine = await engineFor(request);
    const result = await engine.recognize(new Blob([request.bytes as BlobPart], { type: "image/png" }));
    self.postMessage({ text: result.data.text ?? "" });
  } catch {
    // An engine that failed once is not trusted with the next page.
    await dropEngine();
    self.postMessage({ error: RECOGNITION_FAILED });
  }
}

// One request at a time, in the order they came.
let queue = Promise.resolve();
self.addEventListener("message", (event: MessageEvent<OcrRequest>) => {
  queue = queue.then(() => recognize(event.data));
});
