// The engine's core started from a module the page compiled, and the few calls of its API
// that the worker makes.
import plainGlue from "tesseract.js-core/tesseract-core.js";
import simdGlue from "tesseract.js-core/tesseract-core-simd.js";
import type { OcrCoreVariant } from "./ocr-core-files";

export interface TessApi {
  Init(dataPath: null, language: string, engineMode: number): number;
  SetVariable(name: string, value: string): boolean;
  SetImage(pointer: number, width: number, height: number, bytesPerPixel: number, bytesPerLine: number): void;
  SetSourceResolution(ppi: number): void;
  DetectOS(results: OsResults): boolean;
  Recognize(monitor: null): number;
  GetUTF8Text(): string;
  MeanTextConf(): number;
  Clear(): void;
  End(): void;
}

export interface OsResults {
  best_result: { orientation_id: number; oconfidence: number };
}

export interface TessCore {
  FS: { writeFile(path: string, bytes: Uint8Array): void; unlink(path: string): void };
  TessBaseAPI: new () => TessApi;
  OSResults: new () => OsResults;
  destroy(object: object): void;
  _malloc(size: number): number;
  _free(pointer: number): void;
}

// Imported with the worker, not loaded on demand: a chunk loaded later imports its helpers
// back from the worker's own script, which the web view then runs a second time, and the
// worker's second copy answers every request as well.
const GLUE: Record<OcrCoreVariant, (options: object) => Promise<unknown>> = { simd: simdGlue, plain: plainGlue };

export interface StartedCore {
  core: TessCore;
  /** The engine's memory, for copying pictures in; its buffer changes when it grows. */
  memory: WebAssembly.Memory;
}

/** Instantiates `module` (no download, no compiling); `progress` gets the engine's percent while it recognises. */
export function startCore(variant: OcrCoreVariant, module: WebAssembly.Module, progress: (percent: number) => void): Promise<StartedCore> {
  const factory = GLUE[variant];
  return new Promise<StartedCore>((resolve, reject) => {
    let memory: WebAssembly.Memory | undefined;
    const started = factory({
      instantiateWasm(imports: WebAssembly.Imports, done: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void) {
        WebAssembly.instantiate(module, imports).then((instance) => {
          memory = Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory) as WebAssembly.Memory | undefined;
          done(instance, module);
        }, reject);
        return {};
      },
      TesseractProgress: progress,
    });
    started.then((core) => (memory ? resolve({ core: core as TessCore, memory }) : reject(new Error("the engine has no memory"))), reject);
  });
}
