// The recognition engine's files, fetched, compiled and decompressed once while the page
// lives: each recognition worker is handed the compiled core and the models' bytes when it
// starts, instead of downloading, compiling and unpacking them again for every import.
import { CORE_FILES, type OcrCoreVariant } from "./ocr-core-files";
import { ORIENTATION_MODEL, RECOGNITION_FAILED, type OcrEngineFiles, type OcrLanguage } from "./ocr-messages";

// Smallest modules that use a relaxed SIMD and a SIMD instruction: valid only where the
// web view runs them.
const RELAXED_SIMD_PROBE = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 15, 1, 13, 0, 65, 1, 253, 15, 65, 2, 253, 15, 253, 128, 2, 11];
const SIMD_PROBE = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11];

/** The fastest build this web view runs. */
export function coreVariant(): OcrCoreVariant {
  if (WebAssembly.validate(Uint8Array.from(RELAXED_SIMD_PROBE))) return "relaxedsimd";
  if (WebAssembly.validate(Uint8Array.from(SIMD_PROBE))) return "simd";
  return "plain";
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

function compiledCore(base: string, variant: OcrCoreVariant): Promise<WebAssembly.Module> {
  return once(`${base}${CORE_FILES[variant]}`, async () => WebAssembly.compile(await (await fetched(base + CORE_FILES[variant])).arrayBuffer()));
}

/** A model's bytes, unpacked by the web view's own gzip decoder. */
function model(base: string, name: string): Promise<Uint8Array> {
  const url = `${base}${name}.traineddata.gz`;
  return once(url, async () => {
    const unpacked = (await fetched(url)).body!.pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(unpacked).arrayBuffer());
  });
}

/** The core and the models that `language` needs, with the orientation model. */
export async function engineFiles(base: string, language: OcrLanguage): Promise<OcrEngineFiles> {
  const variant = coreVariant();
  const names = [...language.split("+"), ORIENTATION_MODEL];
  try {
    const [core, ...bytes] = await Promise.all([compiledCore(base, variant), ...names.map((name) => model(base, name))]);
    return { variant, core: core as WebAssembly.Module, models: Object.fromEntries(names.map((name, index) => [name, bytes[index] as Uint8Array])) };
  } catch {
    throw new Error(RECOGNITION_FAILED);
  }
}
