// Serves the front end's sources through Vite on loopback and drives Debian's Chromium.
// Tests import page modules inside the page with `await import("/src/...")`.
import { createServer, type ViteDevServer } from "vite";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));

export const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface Harness {
  origin: string;
  browser: Browser;
  /** A fresh page (own context: storage starts empty) showing `path` (default: the blank fixture). */
  open(path?: string, options?: { viewport?: { width: number; height: number } }): Promise<Page>;
  close(): Promise<void>;
}

export async function startHarness(): Promise<Harness> {
  const server: ViteDevServer = await createServer({
    root,
    configFile: false,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
    optimizeDeps: { noDiscovery: true },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("Vite did not listen on a port");
  const origin = `http://127.0.0.1:${address.port}`;
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
  const contexts: BrowserContext[] = [];
  return {
    origin,
    browser,
    async open(path = "/tests/browser/blank.html", options = {}) {
      const context = await browser.newContext({ viewport: options.viewport ?? { width: 1240, height: 820 } });
      contexts.push(context);
      const page = await context.newPage();
      await page.goto(origin + path);
      return page;
    },
    async close() {
      for (const context of contexts) await context.close().catch(() => undefined);
      await browser.close();
      await server.close();
    },
  };
}
