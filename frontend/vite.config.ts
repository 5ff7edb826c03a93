import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { licenceNotices } from "./plugins/licence-notices.ts";
import { ocrAssetsPlugin } from "./plugins/ocr-assets.ts";
import { pdfjsAssets } from "./plugins/pdfjs-assets.ts";
import { pdfFontAssets, pdfFontCoverage } from "./plugins/pdf-fonts.ts";
import { pdfmakeLayout } from "./plugins/pdfmake-layout.ts";
import { projectVersion } from "./plugins/project-version.ts";
import { renderBlockingEntry } from "./plugins/render-blocking-entry.ts";
import { workerEntriesAlone } from "./plugins/worker-entries-alone.ts";
import { StallReporter } from "./tests/tools/stall-reporter.ts";

const projectFolder = fileURLToPath(new URL(".", import.meta.url));

// The page is served from the executable's own scheme, so every asset path is absolute.
export default defineConfig({
  base: "/",
  define: { __QUORVALEX_VERSION__: JSON.stringify(projectVersion(projectFolder)) },
  plugins: [
    licenceNotices(projectFolder),
    ocrAssetsPlugin(projectFolder),
    pdfjsAssets(projectFolder),
    pdfFontCoverage(projectFolder),
    pdfFontAssets(projectFolder),
    pdfmakeLayout(),
    renderBlockingEntry(),
  ],
  build: {
    outDir: "dist",
    assetsDir: "assets",
    target: "es2022",
    sourcemap: false,
    chunkSizeWarningLimit: 8192,
    // The web view fetches a preloaded chunk again when the import asks for it, so preloading
    // only doubles every chunk's fetch (the entry's own too) while the chunk itself waits.
    modulePreload: false,
  },
  worker: { format: "es", plugins: () => [pdfFontCoverage(projectFolder), pdfmakeLayout(), workerEntriesAlone()] },
  test: {
    // pdfmake's build goes through the plugin that exposes its layout engine.
    server: { deps: { inline: [/pdfmake/] } },
    reporters: ["default", new StallReporter()],
    // Page tests poll for what the page does asynchronously; a loaded machine is slow, not wrong.
    expect: { poll: { timeout: 30_000 } },
    projects: [
      {
        extends: true,
        // A loaded machine runs the large inputs slowly: the timeout only catches a hang.
        test: { name: "unit", include: ["tests/unit/**/*.test.ts"], environment: "node", testTimeout: 60_000 },
      },
      {
        extends: true,
        test: {
          name: "browser",
          include: ["tests/browser/**/*.test.ts"],
          environment: "node",
          globalSetup: ["tests/browser/page-server-setup.ts"],
          testTimeout: 240_000,
          hookTimeout: 240_000,
        },
      },
      {
        extends: true,
        test: {
          name: "e2e",
          include: ["tests/e2e/**/*.test.ts"],
          environment: "node",
          testTimeout: 120_000,
          hookTimeout: 120_000,
          fileParallelism: false,
        },
      },
    ],
  },
});
