// The PDF writer's fonts: static Noto Sans SC at weights 400 and 700, renamed "Quorvalex PDF
// Sans" (the font licence asks a changed font to carry a name of its own) and served under
// "/fonts/" with their notice and licence; and the virtual module
// "virtual:pdf-font-coverage", the code-point ranges that both fonts' character maps cover,
// taken from the files at build time.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Plugin } from "vite";
import { codePointRanges, mappedCodePoints, readFont, renameFont, writeFont } from "./truetype.ts";

const FONT_PACKAGE = "node_modules/@expo-google-fonts/noto-sans-sc";
const FACES = [
  { style: "Regular", file: "400Regular/NotoSansSC_400Regular.ttf" },
  { style: "Bold", file: "700Bold/NotoSansSC_700Bold.ttf" },
] as const;
const COVERAGE_MODULE = "virtual:pdf-font-coverage";
const FONT_PATH = /\/fonts\/(QuorvalexPDFSans-(?:Regular|Bold)\.ttf)$/;

export interface PdfFontFiles {
  /** Build path ("fonts/...") to content. */
  files: Map<string, Uint8Array | string>;
  coverage: [number, number][];
}

const NOTICE = `The PDF fonts QuorvalexPDFSans-Regular.ttf and QuorvalexPDFSans-Bold.ttf are the static
Noto Sans SC fonts (weights 400 and 700) of the npm package @expo-google-fonts/noto-sans-sc
0.4.3, with only their family and PostScript names changed to Quorvalex PDF Sans.
They are licensed under the SIL Open Font License 1.1: see QuorvalexPDFSans-OFL.txt.
`;

const cache = new Map<string, PdfFontFiles>();

export function pdfFontFiles(projectFolder: string): PdfFontFiles {
  const cached = cache.get(projectFolder);
  if (cached) return cached;
  const files = new Map<string, Uint8Array | string>();
  let covered: Set<number> | null = null;
  for (const face of FACES) {
    const font = readFont(readFileSync(join(projectFolder, FONT_PACKAGE, face.file)));
    const points = mappedCodePoints(font);
    // A code point counts only when both faces can show it.
    covered = covered ? new Set(points.filter((point) => covered!.has(point))) : new Set(points);
    const renamed = renameFont(font, { family: ["Noto Sans SC", "Quorvalex PDF Sans"], postscript: ["NotoSansSC", "QuorvalexPDFSans"] });
    files.set(`fonts/QuorvalexPDFSans-${face.style}.ttf`, writeFont(renamed));
  }
  files.set("fonts/QuorvalexPDFSans-NOTICE.txt", NOTICE);
  files.set("fonts/QuorvalexPDFSans-OFL.txt", readFileSync(join(projectFolder, FONT_PACKAGE, "LICENSE_FONT"), "utf8"));
  const result = { files, coverage: codePointRanges([...covered!].sort((a, b) => a - b)) };
  cache.set(projectFolder, result);
  return result;
}

/** The virtual module; workers need it too, so it is a plugin of its own. */
export function pdfFontCoverage(projectFolder: string): Plugin {
  const resolved = `\0${COVERAGE_MODULE}`;
  return {
    name: "pdf-font-coverage",
    resolveId: (id) => (id === COVERAGE_MODULE ? resolved : undefined),
    load: (id) => (id === resolved ? `export default ${JSON.stringify(pdfFontFiles(projectFolder).coverage)};` : undefined),
  };
}

/** The fonts in the build; the development server answers them at any ".../fonts/" path, as the worker asks relative to itself. */
export function pdfFontAssets(projectFolder: string): Plugin {
  return {
    name: "pdf-font-assets",
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const match = FONT_PATH.exec(new URL(request.url ?? "/", "http://localhost").pathname);
        const font = match && pdfFontFiles(projectFolder).files.get(`fonts/${match[1]}`);
        if (!font) return next();
        response.setHeader("Content-Type", "font/ttf");
        response.end(font);
      });
    },
    generateBundle() {
      for (const [fileName, source] of pdfFontFiles(projectFolder).files) this.emitFile({ type: "asset", fileName, source });
    },
  };
}
