// The PDF library's data files, served under "/pdfjs/" from the executable like every other
// asset: packed character maps, standard fonts, the WebAssembly decoders and sandbox with
// their script fall-backs, and the library's licence. The page names them by absolute path,
// so the development server answers the same paths from the installed package.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import type { Plugin } from "vite";

const FOLDERS = ["cmaps", "standard_fonts", "wasm"] as const;
const PUBLIC_PREFIX = "/pdfjs/";

const TYPES: Record<string, string> = {
  ".wasm": "application/wasm",
  ".js": "text/javascript",
  ".json": "application/json",
  ".ttf": "font/ttf",
};

/** Each served path ("/pdfjs/wasm/openjpeg.wasm") with the file it comes from. */
export function pdfjsAssetFiles(packageFolder: string): Map<string, string> {
  const files = new Map<string, string>([[`${PUBLIC_PREFIX}LICENSE`, join(packageFolder, "LICENSE")]]);
  for (const folder of FOLDERS) {
    for (const name of readdirSync(join(packageFolder, folder)).sort()) {
      const file = join(packageFolder, folder, name);
      if (statSync(file).isFile()) files.set(`${PUBLIC_PREFIX}${folder}/${name}`, file);
    }
  }
  return files;
}

export function pdfjsAssets(frontendFolder: string): Plugin {
  const files = pdfjsAssetFiles(join(frontendFolder, "node_modules", "pdfjs-dist"));
  return {
    name: "quorvalex-pdfjs-assets",
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const path = (request.url ?? "").split("?")[0]!;
        const file = files.get(path);
        if (!file) return next();
        const extension = path.slice(path.lastIndexOf("."));
        response.setHeader("Content-Type", TYPES[extension] ?? "application/octet-stream");
        response.end(readFileSync(file));
      });
    },
    generateBundle() {
      for (const [path, file] of files) {
        this.emitFile({ type: "asset", fileName: path.slice(1), source: readFileSync(file) });
      }
    },
  };
}
