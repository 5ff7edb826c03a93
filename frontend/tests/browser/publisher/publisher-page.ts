// The real page with the Publisher opened, over a scripted engine: every request is
// recorded; a reply comes from the queue of its op (or the op's standing reply), and an op
// that is held waits until the test releases it. The clipboard records what was written
// and, as WebKit does, refuses a write that does not start inside the user's click.
import type { Page } from "playwright-core";
import type { Harness } from "../harness";

type Reply = { value: unknown } | { error: string };

declare global {
  interface Window {
    engine: {
      requests: Record<string, unknown>[];
      queued: Record<string, Reply[]>;
      standing: Record<string, Reply>;
      held: Set<string>;
      waiting: { op: string; settle(): void }[];
      commands: { name: string; args: unknown }[];
      clipboard: Record<string, string>[];
    };
  }
}

function installEngine(): void {
  const engine: Window["engine"] = {
    requests: [], queued: {}, standing: { list: { value: [] } }, held: new Set(), waiting: [], commands: [], clipboard: [],
  };
  window.engine = engine;
  window.quorvalexHost = {
    invoke(name, args) {
      // The shell's own start-up calls; the automatic update check fires 8 s after start.
      if (name === "pending_open" || name === "updater:availability" || name === "updater:check") return Promise.resolve(null);
      if (name !== "publisher_request") {
        engine.commands.push({ name, args });
        return Promise.resolve(null);
      }
      const request = (args as { request: Record<string, unknown> }).request;
      engine.requests.push(JSON.parse(JSON.stringify(request)));
      const op = String(request.op);
      return new Promise((resolve, reject) => {
        const settle = () => {
          const reply = engine.queued[op]?.shift() ?? engine.standing[op] ?? { error: `no reply for ${op}` };
          if ("error" in reply) reject(reply.error);
          else resolve(reply.value);
        };
        // A native reply always comes back in a later task.
        if (engine.held.has(op)) engine.waiting.push({ op, settle });
        else setTimeout(settle);
      });
    },
    listen: () => Promise.resolve(() => undefined),
  };
  // As in WebKit, a write needs the user's click: one that starts in a later task (after a
  // native reply, say) is refused. Clearing in a timer queued at the click runs before any reply.
  let inClick = false;
  addEventListener("click", (event) => {
    if (!event.isTrusted) return;
    inClick = true;
    setTimeout(() => { inClick = false; });
  }, true);
  const refuseWithoutClick = () => {
    if (!inClick) throw new DOMException("The request is not allowed by the user agent or the platform in the current context.", "NotAllowedError");
  };
  // Headless Chromium has no user clipboard to show; record the items as the page writes them.
  Object.defineProperty(navigator, "clipboard", {
    value: {
      async write(items: ClipboardItem[]) {
        refuseWithoutClick();
        for (const item of items) {
          const entry: Record<string, string> = {};
          for (const type of item.types) entry[type] = await (await item.getType(type)).text();
          engine.clipboard.push(entry);
        }
      },
      async writeText(text: string) {
        refuseWithoutClick();
        engine.clipboard.push({ "text/plain": text });
      },
    },
  });
}

const exposeModuleLoader = { content: "window.load = (path) => import(path);" };

export async function openPublisher(harness: Harness, options: { desktop?: boolean } = { desktop: true }): Promise<Page> {
  const page = await harness.open();
  await page.addInitScript(exposeModuleLoader);
  if (options.desktop !== false) await page.addInitScript(installEngine);
  await page.goto(harness.origin + "/index.html");
  await page.waitForFunction(() => document.body.dataset.workspace === "writer");
  await page.click("#workspace-publisher");
  await page.waitForFunction(() => document.body.dataset.workspace === "publisher");
  return page;
}

export function requests(page: Page, op?: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((op) => window.engine.requests.filter((request) => op === undefined || request.op === op), op);
}

/** Replies, in order, to the next requests of `op`. */
export function reply(page: Page, op: string, ...replies: Reply[]): Promise<void> {
  return page.evaluate(({ op, replies }) => { (window.engine.queued[op] ??= []).push(...replies); }, { op, replies });
}

export function standing(page: Page, op: string, answer: Reply): Promise<void> {
  return page.evaluate(({ op, answer }) => { window.engine.standing[op] = answer; }, { op, answer });
}

export function hold(page: Page, op: string): Promise<void> {
  return page.evaluate((op) => { window.engine.held.add(op); }, op);
}

/** Lets the oldest held request of `op` through, once it was made; later ones pass unless `keepHolding`. */
export async function release(page: Page, op: string, keepHolding = false): Promise<void> {
  await page.waitForFunction((op) => window.engine.waiting.some((entry) => entry.op === op), op);
  await page.evaluate(({ op, keepHolding }) => {
    if (!keepHolding) window.engine.held.delete(op);
    const index = window.engine.waiting.findIndex((entry) => entry.op === op);
    window.engine.waiting.splice(index, 1)[0]!.settle();
  }, { op, keepHolding });
}

export function message(page: Page): Promise<{ text: string; role: string | null }> {
  return page.evaluate(() => {
    const line = document.getElementById("publish-message")!;
    return { text: line.textContent ?? "", role: line.getAttribute("role") };
  });
}

export function idle(page: Page): Promise<unknown> {
  return page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#publish-refresh")!.disabled);
}

/** Checks a platform's card and picks its mode, as the user does. */
export async function choose(page: Page, platform: string, mode: string): Promise<void> {
  const box = page.locator(`#publish-${platform}`);
  await page.evaluate((platform) => {
    const details = document.getElementById(`publish-${platform}`)!.closest("details")!;
    details.open = true;
  }, platform);
  if (!(await box.isChecked())) await box.check();
  await page.selectOption(`#publish-${platform}-mode`, mode);
}

type Status = string;
export function job(id: string, deliveries: [platform: string, mode: string, status: Status, endpoint?: string][], title = "Job " + id) {
  return {
    submission: {
      id, title, markdown: "# Body",
      targets: deliveries.map(([platform, mode, , endpoint = ""]) => ({ platform, mode, endpoint, username: "", thumbnail: "" })),
    },
    created_at: 1_700_000_000,
    deliveries: deliveries.map(([platform, mode, status, endpoint = ""]) => ({
      target: { platform, mode, endpoint, username: "", thumbnail: "" }, status, message: `${platform} is ${status}.`, remote_id: null as string | null, link: null,
    })),
  };
}
