// The Vite server page tests load their pages from: the front end's sources, so a test can
// reach the page's own module instances with load("/src/..."), and the dependencies
// pre-bundled into a few files, so a page load fetches the sources and not every module
// of every library. One server serves a whole run (see page-server-setup.ts).
import { createServer } from "vite";
import { pdfFontAssets, pdfFontCoverage } from "../../plugins/pdf-fonts.ts";
import { pdfmakeLayout } from "../../plugins/pdfmake-layout.ts";
import { readdirSync, readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ocrAssetsPlugin } from "../../plugins/ocr-assets";
import { pdfjsAssets } from "../../plugins/pdfjs-assets";

const root = fileURLToPath(new URL("../..", import.meta.url));

// The libraries a page can import, bundled once at start and never discovered later: a
// late discovery would bundle them anew under a page that is loading. A library missed
// here is served module by module, as it is.
function pageLibraries(): string[] {
  const manifest = JSON.parse(readFileSync(join(root, "package.json"), "utf8")) as { dependencies: Record<string, string> };
  const packageOf = (specifier: string) => specifier.split("/").slice(0, specifier.startsWith("@") ? 2 : 1).join("/");
  const pageSide = (file: string) =>
    file.endsWith(".ts") && !file.endsWith(".d.ts") &&
    (file.startsWith("src/") || /(^|\/)fixtures\/|-fixture\.ts$|\.worker\.ts$/.test(file));
  const files = ["src", "tests/browser"].flatMap((dir) =>
    readdirSync(join(root, dir), { recursive: true, encoding: "utf8" }).map((file) => `${dir}/${file}`));
  const found = new Set<string>();
  for (const file of files.filter(pageSide)) {
    const source = readFileSync(join(root, file), "utf8");
    for (const [, specifier] of source.matchAll(/^\s*(?:import|export)(?!\s+type\b)[^"';]*?["']([^"'./][^"']*)["']/gm)) {
      if (packageOf(specifier!) in manifest.dependencies) found.add(specifier!);
    }
    for (const [, specifier] of source.matchAll(/\bimport\(\s*["']([^"'./][^"']*)["']\s*\)/g)) {
      if (packageOf(specifier!) in manifest.dependencies) found.add(specifier!);
    }
  }
  return [...found].sort();
}

export interface PageServer {
  origin: string;
  close(): Promise<void>;
}

export async function startPageServer(): Promise<PageServer> {
  // A bundle folder of this run's own: parallel runs never share or clear each other's.
  const cacheDir = await mkdtemp(join(tmpdir(), "quorvalex-page-deps-"));
  const server = await createServer({
    root,
    configFile: false,
    cacheDir,
    logLevel: "error",
    plugins: [ocrAssetsPlugin(root), pdfjsAssets(root), pdfFontCoverage(root), pdfFontAssets(root), pdfmakeLayout()],
    server: {
      host: "127.0.0.1",
      port: 0,
      strictPort: false,
      hmr: false,
      warmup: { clientFiles: ["./src/**/*.ts"] },
    },
    optimizeDeps: { noDiscovery: true, include: pageLibraries() },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("Vite did not listen on a port");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    async close() {
      await server.close();
      await rm(cacheDir, { recursive: true, force: true });
    },
  };
}
