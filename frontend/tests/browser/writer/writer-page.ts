// The real page in Chromium with a scripted desktop host: some commands answer at once
// with a fixed value, every other call waits until the test answers it by name.
import type { Page } from "playwright-core";
import type { Harness } from "../harness";

export interface WriterPageOptions {
  desktop?: boolean;
  /** Commands answered at once with this value. */
  answers?: Record<string, unknown>;
  /** Called in the page before its scripts run (after the host is installed). */
  before?: () => void;
  /** The page's timers and clocks are fake from the start; the test moves them with page.clock. */
  fakeClock?: boolean;
}

interface Waiting {
  name: string;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

declare global {
  interface Window {
    scriptedHost: {
      calls: { name: string; args: Record<string, unknown> }[];
      waiting: Waiting[];
      answers: Record<string, unknown>;
      listeners: Record<string, ((payload: unknown) => void)[]>;
    };
  }
}

function installScriptedHost(answers: Record<string, unknown>): void {
  const host: Window["scriptedHost"] = { calls: [], waiting: [], answers, listeners: {} };
  window.scriptedHost = host;
  window.quorvalexHost = {
    invoke(name, args) {
      host.calls.push({ name, args: args as Record<string, unknown> });
      if (name in host.answers) return Promise.resolve(host.answers[name]);
      return new Promise((resolve, reject) => host.waiting.push({ name, resolve, reject }));
    },
    listen(event, handler) {
      (host.listeners[event] ??= []).push(handler);
      return Promise.resolve(() => undefined);
    },
  };
}

const exposeModuleLoader = { content: "window.load = (path) => import(path);" };

/** Opens index.html; a desktop page answers "pending_open" with null unless told otherwise. */
export async function openWriter(harness: Harness, options: WriterPageOptions = {}): Promise<Page> {
  const page = await harness.open();
  if (options.fakeClock) await page.clock.install();
  await page.addInitScript(exposeModuleLoader);
  if (options.desktop) await page.addInitScript(installScriptedHost, { pending_open: null, ...options.answers });
  if (options.before) await page.addInitScript(options.before);
  await page.goto(harness.origin + "/index.html");
  await page.waitForSelector(".cm-content");
  return page;
}

/** Names of the commands called so far. */
export function calls(page: Page): Promise<string[]> {
  return page.evaluate(() => window.scriptedHost.calls.map((call) => call.name));
}

/** Arguments of the latest call of `name`, once at least `count` such calls were made (the page calls asynchronously). */
export async function lastArgs(page: Page, name: string, count = 1): Promise<Record<string, unknown> | undefined> {
  await page.waitForFunction(
    ({ name, count }) => window.scriptedHost.calls.filter((call) => call.name === name).length >= count,
    { name, count },
  );
  return page.evaluate((name) => window.scriptedHost.calls.filter((call) => call.name === name).pop()?.args, name);
}

/** Answers the oldest waiting call of `name` (waiting for it to be made first). */
export async function answer(page: Page, name: string, outcome: { value?: unknown; error?: string } = {}): Promise<void> {
  await page.waitForFunction((name) => window.scriptedHost.waiting.some((call) => call.name === name), name);
  await page.evaluate(
    ({ name, outcome }) => {
      const host = window.scriptedHost;
      const index = host.waiting.findIndex((call) => call.name === name);
      const [call] = host.waiting.splice(index, 1);
      if (outcome.error !== undefined) call.reject(outcome.error);
      else call.resolve(outcome.value ?? null);
    },
    { name, outcome },
  );
}

export function setAnswer(page: Page, name: string, value: unknown): Promise<void> {
  return page.evaluate(({ name, value }) => { window.scriptedHost.answers[name] = value; }, { name, value });
}

export function emit(page: Page, event: string): Promise<void> {
  return page.evaluate((event) => {
    for (const listener of window.scriptedHost.listeners[event] ?? []) listener(null);
  }, event);
}

export function editorText(page: Page): Promise<string> {
  return page.evaluate(async () => (await load("/src/writer/document/document-state.ts")).editorText());
}

/** Types at the end of the text, as a user would. */
export async function typeAtEnd(page: Page, text: string): Promise<void> {
  await page.click(".cm-content");
  await page.keyboard.press("Control+End");
  await page.keyboard.type(text);
}

export const documentId = (digit: string) => digit.repeat(64);

export function opened(name: string, text: string, id: string | null = documentId("a")) {
  return { name, text, dirty: false, document_id: id };
}
