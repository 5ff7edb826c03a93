// The text-recognition files the page serves under "/ocr/": the engine's WebAssembly
// builds (with and without SIMD; their glue code is bundled into the recognition worker),
// the "eng" and "chi_sim" fast LSTM models and the orientation model "osd" from Debian's
// tessdata, all gzip-compressed here so the same inputs always give the same bytes, their
// licence texts and "NOTICE.json" with the origin and SHA-256 of each file. The build
// writes them; the development server (and so every page test) serves the same bytes.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Plugin } from "vite";
import { CORE_FILES } from "../src/import/ocr/ocr-core-files.ts";

export const OCR_FOLDER = "ocr";

/** Where Debian's tesseract-ocr-eng, tesseract-ocr-chi-sim and tesseract-ocr-osd put their models. */
const TESSDATA_PARENT = "/usr/share/tesseract-ocr";

export interface OcrAsset {
  /** Name inside "/ocr/". */
  name: string;
  /** Where the bytes come from, for NOTICE.json. */
  origin: string;
  read(): Buffer;
}

function tessdataFolder(parent: string): string {
  const versions = existsSync(parent) ? readdirSync(parent).sort() : [];
  for (const version of versions.reverse()) {
    const folder = join(parent, version, "tessdata");
    if (existsSync(join(folder, "eng.traineddata"))) return folder;
  }
  throw new Error(`no tessdata under ${parent}: install tesseract-ocr-eng, tesseract-ocr-chi-sim and tesseract-ocr-osd`);
}

/** `gzip -9 -n`: no name and no time in the header, so the output depends on the input only. */
export function gzipReproducibly(file: string): Buffer {
  return execFileSync("gzip", ["-9", "-n", "-c", file], { maxBuffer: 256 * 1024 * 1024 });
}

/**
 * The same, kept in `cacheFolder` under the input's SHA-256: compressing a model takes
 * seconds, and every build and page-test run needs it.
 */
function cachedGzip(file: string, cacheFolder: string): Buffer {
  const input = readFileSync(file);
  const cached = join(cacheFolder, `${createHash("sha256").update(input).digest("hex")}.gz`);
  if (existsSync(cached)) return readFileSync(cached);
  const output = gzipReproducibly(file);
  mkdirSync(cacheFolder, { recursive: true });
  // Written aside first, so a parallel run never reads half a file.
  const partial = `${cached}.${process.pid}.partial`;
  writeFileSync(partial, output);
  renameSync(partial, cached);
  return output;
}

const packagePath = (projectFolder: string, pkg: string, file: string) => join(projectFolder, "node_modules", pkg, file);

function packageFile(projectFolder: string, pkg: string, file: string): OcrAsset {
  const path = packagePath(projectFolder, pkg, file);
  const version = (JSON.parse(readFileSync(packagePath(projectFolder, pkg, "package.json"), "utf8")) as {
    version: string;
  }).version;
  return { name: file.split("/").pop()!, origin: `npm ${pkg}@${version} ${file}`, read: () => readFileSync(path) };
}

/**
 * A core, compressed: the page's scheme hands a file over in small pieces, so fewer bytes
 * reach the engine sooner.
 */
function compressedCore(projectFolder: string, file: string, cacheFolder: string): OcrAsset {
  const { name, origin } = packageFile(projectFolder, "tesseract.js-core", file);
  const path = packagePath(projectFolder, "tesseract.js-core", file);
  return { name: `${name}.gz`, origin: `${origin}, gzip -9 -n`, read: () => cachedGzip(path, cacheFolder) };
}

function debianModel(folder: string, language: string, debianPackage: string, cacheFolder: string): OcrAsset[] {
  const model = join(folder, `${language}.traineddata`);
  return [
    {
      name: `${language}.traineddata.gz`,
      origin: `Debian ${debianPackage} ${model}, gzip -9 -n`,
      read: () => cachedGzip(model, cacheFolder),
    },
    {
      name: `${language}.LICENSE.txt`,
      origin: `Debian ${debianPackage} copyright file`,
      read: () => readFileSync(`/usr/share/doc/${debianPackage}/copyright`),
    },
  ];
}

function renamed(asset: OcrAsset, name: string): OcrAsset {
  return { ...asset, name };
}

/** Every file of "/ocr/" but NOTICE.json, each read only when asked for. */
export function ocrAssets(projectFolder: string, tessdataParent = TESSDATA_PARENT): OcrAsset[] {
  const models = tessdataFolder(tessdataParent);
  const cacheFolder = join(projectFolder, "node_modules", ".cache", "ocr-models");
  return [
    ...Object.values(CORE_FILES).map((file) => compressedCore(projectFolder, file, cacheFolder)),
    renamed(packageFile(projectFolder, "tesseract.js-core", "LICENSE"), "tesseract.js-core.LICENSE.txt"),
    ...debianModel(models, "eng", "tesseract-ocr-eng", cacheFolder),
    ...debianModel(models, "chi_sim", "tesseract-ocr-chi-sim", cacheFolder),
    ...debianModel(models, "osd", "tesseract-ocr-osd", cacheFolder),
  ];
}

export interface OcrFile {
  name: string;
  bytes: Buffer;
}

/** The files with their bytes, NOTICE.json last. */
export function ocrFiles(assets: readonly OcrAsset[]): OcrFile[] {
  const files = assets.map((asset) => ({ asset, bytes: asset.read() }));
  const notice = files.map(({ asset, bytes }) => ({
    file: asset.name,
    origin: asset.origin,
    sha256: createHash("sha256").update(bytes).digest("hex"),
  }));
  return [
    ...files.map(({ asset, bytes }) => ({ name: asset.name, bytes })),
    { name: "NOTICE.json", bytes: Buffer.from(JSON.stringify(notice, null, 2) + "\n") },
  ];
}

function contentType(name: string): string {
  if (name.endsWith(".js")) return "text/javascript";
  if (name.endsWith(".json")) return "application/json";
  if (name.endsWith(".wasm")) return "application/wasm";
  if (name.endsWith(".txt")) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

export function ocrAssetsPlugin(projectFolder: string): Plugin {
  let served: Map<string, Buffer> | undefined;
  const servedFiles = () =>
    (served ??= new Map(ocrFiles(ocrAssets(projectFolder)).map((file) => [file.name, file.bytes])));
  return {
    name: "ocr-assets",
    generateBundle() {
      for (const file of ocrFiles(ocrAssets(projectFolder))) {
        this.emitFile({ type: "asset", fileName: `${OCR_FOLDER}/${file.name}`, source: file.bytes });
      }
    },
    configureServer(server) {
      server.middlewares.use(`/${OCR_FOLDER}/`, (request, response, next) => {
        const name = decodeURIComponent((request.url ?? "").split("?")[0]!.replace(/^\//, ""));
        const bytes = servedFiles().get(name);
        if (bytes === undefined) return next();
        // Plain bytes, as the program's own scheme serves them: the models stay gzip data.
        response.setHeader("Content-Type", contentType(name));
        response.setHeader("Content-Length", String(bytes.length));
        response.end(bytes);
      });
    },
  };
}
