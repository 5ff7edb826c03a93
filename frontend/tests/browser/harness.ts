// Drives Debian's Chromium against the page server (page-server.ts) on loopback.
// Tests import page modules inside the page with `await load("/src/...")`.
//
// Note for test authors: startHarness(), origin, browser, open() and close() are as they
// were. What changed underneath: in a Vitest run every file shares one page server (the
// libraries pre-bundled), started once by page-server-setup.ts; close() leaves it
// running. Pages from open() wait up to PAGE_TIMEOUT_MS for anything (a loaded machine is
// slow, never wrong): wait on conditions, never on time. A module a page loads that is neither under src/ nor a
// tests/browser fixture (fixtures/**, *-fixture.ts, *.worker.ts) should import only
// libraries that src/ or such a fixture imports too.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { startPageServer, type PageServer } from "./page-server";

// Set by page-server-setup.ts for the files of a run; a bench alone starts its own.
export const PAGE_ORIGIN_VARIABLE = "QUORVALEX_PAGE_ORIGIN";

/** How long a page's actions and waits may take before they fail. */
export const PAGE_TIMEOUT_MS = 120_000;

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
  const shared = process.env[PAGE_ORIGIN_VARIABLE];
  const own: PageServer | undefined = shared ? undefined : await startPageServer();
  const origin = shared ?? own!.origin;
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
  const contexts: BrowserContext[] = [];
  return {
    origin,
    browser,
    async open(path = "/tests/browser/blank.html", options = {}) {
      const context = await browser.newContext({ viewport: options.viewport ?? { width: 1240, height: 820 } });
      context.setDefaultTimeout(PAGE_TIMEOUT_MS);
      contexts.push(context);
      const page = await context.newPage();
      await page.goto(origin + path);
      return page;
    },
    async close() {
      for (const context of contexts) await context.close().catch(() => undefined);
      await browser.close();
      await own?.close();
    },
  };
}
