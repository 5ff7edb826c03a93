import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";

type Fixture = typeof import("./updates-fixture");
const fixturePath = "/tests/browser/shell/updates/updates-fixture.ts";
const EVENTS = "https://updates.quorvalex.invalid/api/desktop/events";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

interface Scripted {
  /** Stored update state before the panel mounts. */
  stored?: object;
  /** Answers of the statistics service, in order (then 200). */
  statuses?: number[];
  clock?: boolean;
  /** After the scripted answers, 500 instead of 200. */
  failAfter?: boolean;
  /** The statistics service takes each event and never answers. */
  stall?: boolean;
  /** Why the native side says this installation cannot update itself. */
  unavailable?: string;
}

/** A fresh page with a scripted updater: check finds 0.6.0; a download of 2 MiB succeeds. */
async function openPanel(scripted: Scripted = {}) {
  const page = await harness.open();
  const posted: unknown[] = [];
  const statuses = [...(scripted.statuses ?? [])];
  await page.route(EVENTS, async (route) => {
    const cors = { "access-control-allow-origin": "*", "access-control-allow-headers": "content-type" };
    if (route.request().method() === "OPTIONS") return route.fulfill({ status: 204, headers: cors });
    posted.push(route.request().postDataJSON());
    if (scripted.stall) return;
    await route.fulfill({ status: statuses.shift() ?? (scripted.failAfter ? 500 : 200), headers: cors, body: "" });
  });
  if (scripted.clock) await page.clock.install();
  await page.evaluate(async ({ path, stored, unavailable }) => {
    if (stored) localStorage.setItem("quorvalex.updates.v1", JSON.stringify(stored));
    const w = window as any;
    w.calls = [];
    w.listeners = new Map();
    w.updater = {
      "updater:availability": async () => unavailable,
      "updater:check": async () => ({ rid: 1, version: "0.6.0", notes: "Faster previews.\nSmaller files." }),
      "updater:download": async (args: { channel: number }) => {
        // Each event arrives in a task of its own, as the native side's evaluated scripts do.
        const send = async (event: object) => {
          await new Promise((r) => setTimeout(r, 0));
          w.listeners.get("updater:progress")?.({ channel: args.channel, ...event });
        };
        // Another download's progress must not count.
        w.listeners.get("updater:progress")?.({ channel: args.channel + 100, event: "Progress", chunkLength: 999 });
        await send({ event: "Started", contentLength: 2 * 1_048_576 });
        await send({ event: "Progress", chunkLength: 1_048_576 });
        await send({ event: "Progress", chunkLength: 1_048_576 });
        await send({ event: "Finished" });
        return null;
      },
      "updater:install": async () => null,
      "process:restart": async () => null,
      "resources:close": async () => null,
    };
    w.quorvalexHost = {
      invoke: (name: string, args: object) => {
        // Asked once at start; the tests below count the calls that follow.
        if (name !== "updater:availability") w.calls.push({ name, args });
        return w.updater[name](args);
      },
      listen: async (event: string, handler: (payload: unknown) => void) => {
        w.listeners.set(event, handler);
        return () => w.listeners.delete(event);
      },
    };
    await load(path);
  }, { path: fixturePath, stored: scripted.stored, unavailable: scripted.unavailable ?? null });
  const inPage = <R>(body: (f: Fixture) => R | Promise<R>): Promise<R> =>
    page.evaluate(async ({ path, source }) => new Function("f", `return (${source})(f);`)(await load(path)), {
      path: fixturePath, source: body.toString(),
    });
  return { page, inPage, posted };
}

const calls = (page: Page) => page.evaluate(() => (window as any).calls.map((c: { name: string }) => c.name));

describe("update panel", () => {
  test("check, download with progress, install and restart, each with its own text", async () => {
    const { page, inPage } = await openPanel();
    const announced = await inPage(async (f) => {
      f.click("update-check");
      await f.until(() => f.panel().action === "Download update");
      return f.panel();
    });
    expect(announced).toEqual({
      notice: true,
      status: "Version 0.6.0 is available. Download it here, then choose when to install.",
      action: "Download update",
      notes: "Faster previews.\nSmaller files.",
      error: null,
    });
    const downloaded = await inPage(async (f) => {
      f.statuses.length = 0;
      f.click("update-action");
      await f.until(() => f.panel().action === "Install update");
      return { statuses: [...f.statuses], panel: f.panel() };
    });
    expect(downloaded.statuses).toEqual([
      "Downloading update: 0% (0.0 / 2.0 MiB)",
      "Downloading update: 50% (1.0 / 2.0 MiB)",
      "Downloading update: 100% (2.0 / 2.0 MiB)",
      "Download complete. Verifying update signature…",
      "Download verified. Install when you are ready. Quorvalex will close or ask you to restart.",
    ]);
    const installed = await inPage(async (f) => {
      f.statuses.length = 0;
      f.click("update-action");
      await f.until(() => f.panel().action === "Restart now");
      const done = { statuses: [...f.statuses], panel: f.panel() };
      f.click("update-action");
      await f.until(() => (window as any).calls.some((c: { name: string }) => c.name === "process:restart"));
      return done;
    });
    expect(installed.statuses).toEqual([
      "Installing update… Approve the system prompt if requested.",
      "Update installed. Restart when you are ready to use the new version.",
    ]);
    expect(await calls(page)).toEqual(["updater:check", "updater:download", "updater:install", "process:restart"]);
    const args = await page.evaluate(() => (window as any).calls.slice(0, 3).map((c: { args: object }) => c.args));
    expect(args[0]).toEqual({ timeout: 15_000 });
    expect(args[1]).toMatchObject({ rid: 1, timeout: 600_000 });
    expect(args[2]).toEqual({ rid: 1 });
  });

  test("failures return to the first phase with their sentences", async () => {
    const { inPage } = await openPanel();
    const result = await inPage(async (f) => {
      const w = window as any;
      const out: Record<string, unknown> = {};
      w.updater["updater:check"] = async () => null;
      f.click("update-check");
      await f.until(() => f.panel().status === "You are using the latest available version.");
      out.latest = f.panel();
      w.updater["updater:check"] = async () => Promise.reject("The update server did not answer in time.");
      f.click("update-check");
      await f.until(() => f.panel().status!.startsWith("Could not check"));
      out.checkFailed = f.panel().status;
      w.updater["updater:check"] = async () => ({ rid: 2, version: "0.6.0", notes: "" });
      f.click("update-check");
      await f.until(() => f.panel().action === "Download update");
      out.noNotes = f.panel().notes;
      w.updater["updater:download"] = async () => Promise.reject("The update signature does not match the downloaded package.");
      f.click("update-action");
      await f.until(() => f.panel().action === "Retry download");
      out.downloadFailed = f.panel().status;
      w.updater["updater:download"] = async () => null;
      f.click("update-action");
      await f.until(() => f.panel().action === "Install update");
      w.updater["updater:install"] = async () => Promise.reject("The package installation did not complete.");
      f.click("update-action");
      await f.until(() => f.panel().action === "Download again");
      out.installFailed = f.panel().status;
      return out;
    });
    expect(result).toEqual({
      latest: { notice: true, status: "You are using the latest available version.", action: null, notes: null, error: null },
      checkFailed: "Could not check for updates. Your work is unaffected. Try again later.",
      noNotes: null,
      downloadFailed: "Download or signature verification failed. Nothing was installed. Try again.",
      installFailed: "Installation did not complete. Your work is preserved. Retry after checking system permissions.",
    });
  });

  test("the install guard refuses while a Converter batch runs, and the update stays ready", async () => {
    const { page, inPage } = await openPanel();
    const result = await inPage(async (f) => {
      f.click("update-check");
      await f.until(() => f.panel().action === "Download update");
      f.click("update-action");
      await f.until(() => f.panel().action === "Install update");
      f.setBatchRunning(true);
      f.click("update-action");
      await new Promise((r) => setTimeout(r, 50));
      const refused = f.panel();
      f.setBatchRunning(false);
      f.click("update-action");
      await f.until(() => f.panel().action === "Restart now");
      return refused;
    });
    expect(result.error).toBe("Finish or cancel the current operation before installing an update.");
    expect(result.action).toBe("Install update");
    expect(await calls(page)).toEqual(["updater:check", "updater:download", "updater:install"]);
  });

  test("the automatic check runs 8 s after start when the last check lies in the future; a dismissed version waits for a check by hand", async () => {
    const { page, inPage } = await openPanel({
      clock: true,
      stored: { checkedAt: Date.now() + 86_400_000, dismissed: "0.6.0" },
    });
    await page.clock.runFor(7_000);
    expect(await calls(page)).toEqual([]);
    await page.clock.runFor(1_500);
    await inPage((f) => f.until(() => (window as any).calls.length === 1));
    expect(await inPage((f) => ({ notice: f.panel().notice, manifest: f.readUpdateState().manifest }))).toEqual({
      notice: false,
      manifest: { version: "0.6.0" },
    });
    const byHand = await inPage(async (f) => {
      f.click("update-check");
      await f.until(() => f.panel().action === "Download update");
      return f.panel().status;
    });
    expect(byHand).toBe("Version 0.6.0 is available. Download it here, then choose when to install.");
  });

  test("statistics: off by default; when on, a 413 drops an event and the next goes at once, a 500 keeps it", async () => {
    const off = await openPanel();
    await off.inPage((f) => f.until(() => f.readUpdateState().lastVersion === "0.5.0"));
    expect(off.posted).toEqual([]);

    const installation = "0b6f3f8e-2c1d-4c1a-9a57-5d8f0e6b7a21";
    const queued = { kind: "available", from: "0.4.2", to: "0.4.3", platform: "linux", day: "2026-01-01" };
    const { inPage, posted } = await openPanel({
      stored: { statistics: true, installation, lastVersion: "0.4.2", pending: [queued] },
      statuses: [413, 200],
      failAfter: true,
    });
    await inPage((f) => f.until(() => f.readUpdateState().pending.length === 0));
    // The same event twice on one day is queued once.
    for (let i = 0; i < 2; i++) {
      await inPage(async (f) => {
        f.click("update-check");
        await f.until(() => f.panel().action === "Download update");
      });
    }
    const pending = await inPage((f) => f.readUpdateState().pending);
    expect(pending).toEqual([{ kind: "available", from: "0.5.0", to: "0.6.0", platform: "linux", day: expect.any(String) }]);
    const sent = posted as { kind: string; from: string; to: string; installation: string }[];
    expect(sent.slice(0, 2)).toEqual([
      { ...queued, installation },
      { kind: "version_started", from: "0.4.2", to: "0.5.0", platform: "linux", day: pending[0]!.day, installation },
    ]);
    // The check's own send is not awaited by the panel: wait for it to reach the service.
    await expect.poll(() => sent.length).toBeGreaterThan(2);
    expect(sent.slice(2).every((event) => event.kind === "available" && event.to === "0.6.0")).toBe(true);
  });

  test("the upgrade is stored as the last version at once, while its event is still being sent", async () => {
    const installation = "0b6f3f8e-2c1d-4c1a-9a57-5d8f0e6b7a21";
    const { inPage, posted } = await openPanel({
      stored: { statistics: true, installation, lastVersion: "0.4.2" },
      stall: true,
    });
    await expect.poll(() => posted.length).toBe(1);
    // A restart now must not take 0.4.2 for the version that ran last.
    expect(await inPage((f) => f.readUpdateState())).toMatchObject({
      lastVersion: "0.5.0",
      pending: [{ kind: "version_started", from: "0.4.2", to: "0.5.0" }],
    });
  });

  test("an installation that cannot update itself says why and never checks", async () => {
    const reason = "This copy of Quorvalex was built from source and does not update itself.";
    const { page, inPage } = await openPanel({ clock: true, unavailable: reason });
    await inPage((f) => f.until(() => !document.getElementById("update-unavailable")!.hidden));
    const shown = await page.evaluate(() => ({
      reason: document.getElementById("update-unavailable")!.textContent,
      checkDisabled: (document.getElementById("update-check") as HTMLButtonElement).disabled,
    }));
    expect(shown).toEqual({ reason, checkDisabled: true });
    await page.clock.runFor(21_600_000 + 10_000);
    expect(await calls(page)).toEqual([]);
  });
});
