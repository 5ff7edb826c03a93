// The recognition engine's files, fetched, compiled and decompressed once while the page
// lives: a recognition worker is handed the compiled core and the language models' bytes
// when it starts, instead of downloading, compiling and unpacking them again.
import { CORE_FILES, type OcrCoreVariant } from "./ocr-core-files";
import { RECOGNITION_FAILED, type OcrEngineFiles, type OcrLanguage } from "./ocr-messages";

// The smallest module that uses a SIMD instruction: valid only where the web view runs it.
const SIMD_PROBE = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11];

/** The fastest build this web view runs. */
export function coreVariant(): OcrCoreVariant {
  return WebAssembly.validate(Uint8Array.from(SIMD_PROBE)) ? "simd" : "plain";
}

/** Where the page serves the engine's files, for the page and its workers alike. */
export function ocrBase(): string {
  return new URL("/ocr/", self.location.href).href;
}

const kept = new Map<string, Promise<unknown>>();

/** One promise per key for the page's life; a failure is forgotten, so a later import tries again. */
function once<T>(key: string, make: () => Promise<T>): Promise<T> {
  let promise = kept.get(key) as Promise<T> | undefined;
  if (promise === undefined) {
    promise = make();
    kept.set(key, promise);
    promise.catch(() => kept.delete(key));
  }
  return promise;
}

async function fetched(url: string): Promise<Response> {
  const response = await fetch(url);
  if (!response.ok || response.body === null) throw new Error(RECOGNITION_FAILED);
  return response;
}

/** The bytes of a gzip file under "/ocr/", unpacked by the web view's own decoder as they arrive. */
async function unpacked(url: string): Promise<ReadableStream<Uint8Array>> {
  return (await fetched(url)).body!.pipeThrough(new DecompressionStream("gzip"));
}

function compiledCore(variant: OcrCoreVariant): Promise<WebAssembly.Module> {
  const url = `${ocrBase()}${CORE_FILES[variant]}.gz`;
  // Compiled as its bytes arrive, which the web view hands over in small pieces.
  return once(url, async () => WebAssembly.compileStreaming(new Response(await unpacked(url), { headers: { "Content-Type": "application/wasm" } })));
}

/** A model's bytes, unpacked. */
export function unpackedModel(name: string): Promise<Uint8Array> {
  const url = `${ocrBase()}${name}.traineddata.gz`;
  return once(url, async () => new Uint8Array(await new Response(await unpacked(url)).arrayBuffer()));
}

/** The core and the models that `language` needs. */
export async function engineFiles(language: OcrLanguage): Promise<OcrEngineFiles> {
  const variant = coreVariant();
  const names = language.split("+");
  try {
    const [core, ...bytes] = await Promise.all([compiledCore(variant), ...names.map(unpackedModel)]);
    return { variant, core: core as WebAssembly.Module, models: Object.fromEntries(names.map((name, index) => [name, bytes[index] as Uint8Array])) };
  } catch {
    throw new Error(RECOGNITION_FAILED);
  }
}
