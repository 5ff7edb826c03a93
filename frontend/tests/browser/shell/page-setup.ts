// Opening the real page in Chromium, with or without a fake desktop host.
import type { Page } from "playwright-core";
import type { Harness } from "../harness";

export interface HostCall {
  name: string;
  args: unknown;
}

declare global {
  interface Window {
    fakeHost: {
      calls: HostCall[];
      pending: { resolve(value: unknown): void; reject(error: unknown): void }[];
      listeners: Record<string, ((payload: unknown) => void)[]>;
    };
  }
}

/** Installed before the page's scripts: a host whose every reply the test settles by hand. */
function installFakeHost(): void {
  const fake: Window["fakeHost"] = { calls: [], pending: [], listeners: {} };
  window.fakeHost = fake;
  window.quorvalexHost = {
    invoke(name, args) {
      // Asked on their own at start (the update check 8 s in): no file is waiting, updates work, none is out.
      if (name === "pending_open" || name === "updater:availability" || name === "updater:check") return Promise.resolve(null);
      fake.calls.push({ name, args });
      return new Promise((resolve, reject) => fake.pending.push({ resolve, reject }));
    },
    listen(event, handler) {
      (fake.listeners[event] ??= []).push(handler);
      return Promise.resolve(() => {
        fake.listeners[event] = fake.listeners[event].filter((listener) => listener !== handler);
      });
    },
  };
}

// A string, so that the test runner's transform leaves the import alone.
const exposeModuleLoader = { content: "window.load = (path) => import(path);" };

export interface PageOptions {
  desktop?: boolean;
  viewport?: { width: number; height: number };
  platform?: string;
}

/** The real index.html, started by its own main module. */
export async function openApp(harness: Harness, options: PageOptions = {}): Promise<Page> {
  const page = await harness.open(undefined, { viewport: options.viewport });
  await page.addInitScript(exposeModuleLoader);
  if (options.desktop) await page.addInitScript(installFakeHost);
  if (options.platform) {
    await page.addInitScript((platform) => {
      Object.defineProperty(Navigator.prototype, "platform", { get: () => platform });
    }, options.platform);
  }
  await page.goto(harness.origin + "/index.html");
  await page.waitForFunction(() => document.body.dataset.workspace === "writer");
  return page;
}

export function hostCalls(page: Page): Promise<HostCall[]> {
  return page.evaluate(() => window.fakeHost.calls);
}

export function settleCall(page: Page, index: number, outcome: { value?: unknown; error?: string }): Promise<void> {
  return page.evaluate(
    ({ index, outcome }) => {
      const call = window.fakeHost.pending[index];
      if ("error" in outcome) call.reject(outcome.error);
      else call.resolve(outcome.value ?? null);
    },
    { index, outcome },
  );
}

export function emitHostEvent(page: Page, event: string): Promise<void> {
  return page.evaluate((event) => {
    for (const listener of window.fakeHost.listeners[event] ?? []) listener(null);
  }, event);
}
