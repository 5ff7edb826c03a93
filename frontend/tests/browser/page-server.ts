// The Vite server page tests load their pages from: the front end's sources, so a test can
// reach the page's own module instances with load("/src/..."), and the dependencies
// pre-bundled into a few files, so a page load fetches the sources and not every module
// of every library. One server serves a whole run (see page-server-setup.ts).
import { createServer } from "vite";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));

// Every module a page can load, so the dependency scan at start finds every library and
// no late discovery re-bundles them under a page that is loading.
const pageModules = [
  "index.html",
  "src/**/*.ts",
  "tests/browser/**/fixtures/**/*.ts",
  "tests/browser/**/*-fixture.ts",
  "tests/browser/**/*.worker.ts",
];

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
    server: {
      host: "127.0.0.1",
      port: 0,
      strictPort: false,
      hmr: false,
      warmup: { clientFiles: ["./src/**/*.ts"] },
    },
    optimizeDeps: { entries: pageModules },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("Vite did not listen on a port");
  await server.environments.client.depsOptimizer?.scanProcessing;
  return {
    origin: `http://127.0.0.1:${address.port}`,
    async close() {
      await server.close();
      await rm(cacheDir, { recursive: true, force: true });
    },
  };
}
