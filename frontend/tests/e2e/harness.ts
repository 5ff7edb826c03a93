// End-to-end harness: the real program under Xvfb, on a private D-Bus session
// bus, driven by WebKitWebDriver.
//
//   const app = await startApp();                 // display, bus, driver, program
//   await app.invoke("pending_open", {});         // { ok: true, value } | { ok: false, error }
//   await app.execute(() => document.title);      // any page script (may return a promise)
//   await app.click("#save");  await app.screenshot("after-save");
//   const second = app.spawn(["notes.md"]);       // another process on the same display and bus
//   await app.stop();
//
// Each app has its own HOME and XDG folders (app.home), so web storage starts
// empty. The program is QUORVALEX_BINARY (default: ../build/quorvalex); its
// test helpers (quorvalex-x11-probe, quorvalex-fake-portal ...) sit beside it.
import { spawn, type ChildProcess, type SpawnOptions } from "node:child_process";
import { once } from "node:events";
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repository = fileURLToPath(new URL("../../..", import.meta.url));
export const binary = resolve(process.env.QUORVALEX_BINARY ?? join(repository, "build", "quorvalex"));
export const buildDir = dirname(binary);
export const screenshotDir = join(buildDir, "e2e-screenshots");

/** A helper program built next to the binary ("quorvalex-x11-probe"). */
export function helper(name: string): string {
  return join(buildDir, name);
}

/** Processes whose parent is `pid`, with their command names as /proc shows them
 * ("WebKitWebProces", "WebKitNetworkPr": cut to 15 characters). */
export async function childProcesses(pid: number): Promise<{ pid: number; name: string }[]> {
  const found: { pid: number; name: string }[] = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    const close = stat.lastIndexOf(")");
    if (close < 0) continue;
    const parent = Number(stat.slice(close + 2).split(" ")[1]);
    if (parent === pid) found.push({ pid: Number(entry), name: stat.slice(stat.indexOf("(") + 1, close) });
  }
  return found;
}

/** The program's web process, once it is there. */
export async function webProcess(app: App): Promise<number> {
  const pid = await app.pid();
  return waitFor(async () => (await childProcesses(pid)).find((child) => child.name.startsWith("WebKitWebProc"))?.pid, "the web process");
}

export type InvokeResult = { ok: true; value: unknown } | { ok: false; error: string };

export interface Started {
  child: ChildProcess;
  /** Exit status (or null when ended by a signal); resolves when the process ends. */
  exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
  stdout(): string;
  stderr(): string;
}

export interface TopWindow {
  id: string;
  name: string;
}

// Without a GPU the program paints without compositing, and there WebKit answers a screenshot only after the page's
// next paint, which an idle page never makes: one nearly transparent pixel keeps changing until the screenshot is in.
function keepPainting(): void {
  const pixel = document.createElement("div");
  pixel.id = "e2e-keep-painting";
  pixel.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
  document.documentElement.append(pixel);
  let shade = false;
  const flip = () => {
    if (!pixel.isConnected) return;
    shade = !shade;
    pixel.style.backgroundColor = shade ? "rgba(0, 0, 0, 0.01)" : "transparent";
    requestAnimationFrame(flip);
  };
  flip();
}

function stopPainting(): void {
  document.getElementById("e2e-keep-painting")?.remove();
}

export interface App {
  display: string;
  home: string;
  /** The environment of the program: the same display, bus and folders. */
  env: NodeJS.ProcessEnv;
  /** Process id of the program that the driver started. */
  pid(): Promise<number>;
  /** Exit status of that program once it ended (null while it runs). */
  exitStatus(): Promise<number | null>;
  /** Runs `script` in the page; a returned promise is awaited. Page errors reject. */
  execute<T>(script: string | ((...args: never[]) => unknown), ...args: unknown[]): Promise<T>;
  /** window.quorvalexHost.invoke, answered as a value or the error sentence. */
  invoke(name: string, args?: unknown): Promise<InvokeResult>;
  /** Collects every payload of `event` from now on (read with events()). */
  record(event: string): Promise<void>;
  events(event: string): Promise<unknown[]>;
  title(): Promise<string>;
  find(css: string): Promise<string>;
  click(css: string): Promise<void>;
  type(css: string, text: string): Promise<void>;
  /** Presses and releases `key` (a character, or a WebDriver key code such as "\uE007" for Enter) where the focus is. */
  press(key: string): Promise<void>;
  /** Presses each key in turn in one input sequence, pausing `pauseMs` after each, as a typist does: nothing else reaches the page meanwhile. */
  pressInTurn(keys: readonly { key: string; pauseMs: number }[]): Promise<void>;
  /** Saves a PNG under build/e2e-screenshots/ and returns its path. */
  screenshot(name: string): Promise<string>;
  /** Resizes the program's window and waits until the page has the new size. */
  resize(width: number, height: number): Promise<void>;
  /** Mapped top-level windows of the display that have a name. */
  windows(): Promise<TopWindow[]>;
  /** Sends a window manager's close request (WM_DELETE_WINDOW) to a window. */
  requestClose(windowId: string): Promise<void>;
  /** Withdraws a window, as a window manager does when it minimises one. */
  hideWindow(windowId: string): Promise<void>;
  /** The top-level window that holds the keyboard focus, or "none". */
  focusedWindow(): Promise<string>;
  /** Starts another process on the same display and bus (default: the program). */
  spawn(args: string[], options?: SpawnOptions & { command?: string }): Started;
  stop(): Promise<void>;
}

export interface AppOptions {
  /** Extra arguments for the program (after --automation). */
  args?: string[];
  /** Leave out --automation (the program must then refuse the driver). */
  withoutAutomationSwitch?: boolean;
  /** How long the driver may take to reach the program (default 30 s). */
  sessionTimeoutMs?: number;
  /** Run before the program starts, with its environment (start a fake portal here). */
  beforeLaunch?: (env: NodeJS.ProcessEnv) => Promise<void>;
  /** Another program to start in its place (a yardstick window whose page has no desktop host). */
  binary?: string;
  /** The X screen's size (default 1600 × 1000), for windows larger than that. */
  screen?: [number, number];
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

export async function waitFor<T>(probe: () => Promise<T | undefined | false>, what: string, limitMs = 15_000): Promise<T> {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value !== undefined && value !== false) return value as T;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

export type Workspace = "writer" | "converter" | "publisher";

/** Shows `workspace` by its switcher button, as a user does, and waits until the page has. */
export async function showWorkspace(app: App, workspace: Workspace): Promise<void> {
  const button = { writer: "#workspace-writer", converter: "#batch", publisher: "#workspace-publisher" }[workspace];
  await app.click(button);
  await waitFor(() => app.execute<boolean>((name: string) => document.body.dataset.workspace === name, workspace), `the ${workspace} workspace`);
}

function started(child: ChildProcess): Started {
  let out = "";
  let err = "";
  child.stdout?.on("data", (chunk: Buffer) => (out += chunk.toString()));
  child.stderr?.on("data", (chunk: Buffer) => (err += chunk.toString()));
  const exited = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((done) => {
    child.on("exit", (code, signal) => done({ code, signal }));
    // A program that cannot start (a helper that was not built) ends at once
    // with its reason as its standard error, instead of an uncaught error.
    child.on("error", (error) => {
      err += String(error);
      done({ code: null, signal: null });
    });
  });
  return { child, exited, stdout: () => out, stderr: () => err };
}

async function firstLine(stream: NodeJS.ReadableStream, what: string): Promise<string> {
  let text = "";
  for await (const chunk of stream) {
    text += chunk.toString();
    const end = text.indexOf("\n");
    if (end >= 0) return text.slice(0, end).trim();
  }
  throw new Error(`${what} ended before it printed`);
}

async function freePort(): Promise<number> {
  const server = createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const address = server.address();
  server.close();
  if (!address || typeof address === "string") throw new Error("no free port");
  return address.port;
}

/** Starts Xvfb on a free display; returns the display name (":N"). */
async function startXvfb(processes: ChildProcess[], [width, height]: [number, number]): Promise<string> {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp", "-nolisten", "unix", "-ac"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  processes.push(xvfb);
  const number = await firstLine(xvfb.stdio[3] as NodeJS.ReadableStream, "Xvfb");
  return `:${number}`;
}

/** Starts a private session bus; returns its address. */
async function startBus(processes: ChildProcess[], env: NodeJS.ProcessEnv): Promise<string> {
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"], env });
  processes.push(bus);
  return firstLine(bus.stdout!, "dbus-daemon");
}

class Driver {
  constructor(readonly url: string) {}
  session = "";

  async call(method: string, path: string, body?: unknown, timeoutMs = 60_000): Promise<unknown> {
    const response = await fetch(this.url + path, {
      method,
      signal: AbortSignal.timeout(timeoutMs),
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = (await response.json()) as { value: unknown };
    if (!response.ok) {
      const value = reply.value as { error?: string; message?: string } | null;
      throw new Error(`WebDriver ${method} ${path}: ${value?.error ?? response.status} ${value?.message ?? ""}`);
    }
    return reply.value;
  }

  sessionCall(method: string, path: string, body?: unknown) {
    return this.call(method, `/session/${this.session}${path}`, body);
  }
}

/** The wrapper the driver starts: records the program's pid and exit status. */
async function writeLauncher(dir: string, binary: string): Promise<string> {
  const launcher = join(dir, "launch");
  const q = (text: string) => `'${text.replaceAll("'", `'\\''`)}'`;
  await writeFile(
    launcher,
    [
      "#!/bin/sh",
      `${q(binary)} "$@" &`,
      "child=$!",
      `echo "$child" > ${q(join(dir, "pid"))}`,
      `trap 'kill "$child" 2>/dev/null' TERM INT HUP`,
      "while :; do",
      '  wait "$child"; status=$?',
      '  kill -0 "$child" 2>/dev/null || break',
      "done",
      `echo "$status" > ${q(join(dir, "status"))}`,
      'exit "$status"',
      "",
    ].join("\n"),
  );
  await chmod(launcher, 0o755);
  return launcher;
}

export async function startApp(options: AppOptions = {}): Promise<App> {
  const processes: ChildProcess[] = [];
  const home = await mkdtemp(join(tmpdir(), "quorvalex-e2e-"));
  const state = join(home, ".launcher");
  let launched = "";
  try {
    for (const dir of [".local/share", ".cache", ".config", ".runtime", ".launcher"]) {
      await mkdir(join(home, dir), { recursive: true, mode: 0o700 });
    }
    const display = await startXvfb(processes, options.screen ?? [1600, 1000]);
    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      LANG: "C.UTF-8",
      HOME: home,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_RUNTIME_DIR: join(home, ".runtime"),
      DISPLAY: display,
      GDK_BACKEND: "x11",
      NO_AT_BRIDGE: "1",
    };
    env.DBUS_SESSION_BUS_ADDRESS = await startBus(processes, env);
    await options.beforeLaunch?.(env);

    const port = await freePort();
    const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "ignore", "pipe"] });
    processes.push(driverProcess);
    const driver = new Driver(`http://127.0.0.1:${port}`);
    await waitFor(async () => (await driver.call("GET", "/status")) as object, "WebKitWebDriver");

    const launcher = await writeLauncher(state, options.binary ?? binary);
    launched = launcher;
    const browserArgs = [...(options.withoutAutomationSwitch ? [] : ["--automation"]), ...(options.args ?? [])];
    const created = (await driver.call(
      "POST",
      "/session",
      { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: launcher, args: browserArgs } } } },
      options.sessionTimeoutMs ?? 30_000,
    )) as { sessionId: string };
    driver.session = created.sessionId;

    const execute = async <T>(script: string | ((...args: never[]) => unknown), ...args: unknown[]): Promise<T> => {
      // The page's policy refuses eval and new Function, so the script's text
      // goes into the driver's own function body.
      const run = typeof script === "string" ? `(async () => { ${script} })` : `(${script.toString()})`;
      const wrapped =
        `const done = arguments[arguments.length - 1];` +
        `const given = Array.prototype.slice.call(arguments, 0, -1);` +
        `Promise.resolve().then(() => ${run}(...given))` +
        `.then((value) => done({ ok: true, value: value === undefined ? null : value }),` +
        ` (error) => done({ ok: false, error: String(error && error.stack ? error.stack : error) }));`;
      const result = (await driver.sessionCall("POST", "/execute/async", { script: wrapped, args })) as
        | { ok: true; value: T }
        | { ok: false; error: string };
      if (!result.ok) throw new Error(`page script failed: ${result.error}`);
      return result.value;
    };

    const readPid = async () => Number((await readFile(join(state, "pid"), "utf8")).trim());
    await waitFor(readPid, "the program to start");
    await waitFor(
      () => execute<boolean>((hostless: boolean) => document.readyState === "complete" && (hostless || "quorvalexHost" in window), options.binary !== undefined),
      "the page to load",
      30_000,
    );

    const x11Probe = async (...args: string[]): Promise<string> => {
      const probe = app.spawn(args, { command: helper("quorvalex-x11-probe") });
      const { code } = await probe.exited;
      if (code !== 0) throw new Error(`quorvalex-x11-probe failed: ${probe.stderr()}`);
      return probe.stdout();
    };
    const app: App = {
      display,
      home,
      env,
      pid: readPid,
      async exitStatus() {
        try {
          return Number((await readFile(join(state, "status"), "utf8")).trim());
        } catch {
          return null;
        }
      },
      execute,
      invoke(name, args = {}) {
        return execute<InvokeResult>(
          (n: string, a: unknown) =>
            (window as unknown as { quorvalexHost: { invoke(n: string, a: unknown): Promise<unknown> } }).quorvalexHost
              .invoke(n, a)
              .then((value) => ({ ok: true, value }), (error: unknown) => ({ ok: false, error })),
          name,
          args,
        );
      },
      async record(event) {
        await execute(async (name: string) => {
          const store = ((window as unknown as { __e2eEvents?: Record<string, unknown[]> }).__e2eEvents ??= {});
          const seen = (store[name] ??= []);
          await (window as unknown as { quorvalexHost: { listen(e: string, h: (p: unknown) => void): Promise<unknown> } }).quorvalexHost.listen(
            name,
            (payload) => seen.push(payload),
          );
        }, event);
      },
      events(event) {
        return execute<unknown[]>(
          (name: string) => (window as unknown as { __e2eEvents?: Record<string, unknown[]> }).__e2eEvents?.[name] ?? [],
          event,
        );
      },
      async title() {
        return (await driver.sessionCall("GET", "/title")) as string;
      },
      async find(css) {
        const element = (await driver.sessionCall("POST", "/element", { using: "css selector", value: css })) as Record<string, string>;
        return Object.values(element)[0]!;
      },
      async click(css) {
        await driver.sessionCall("POST", `/element/${await app.find(css)}/click`, {});
      },
      async type(css, text) {
        await driver.sessionCall("POST", `/element/${await app.find(css)}/value`, { text });
      },
      async press(key) {
        await app.pressInTurn([{ key, pauseMs: 0 }]);
      },
      async pressInTurn(keys) {
        const actions = keys.flatMap(({ key, pauseMs }) => [
          { type: "keyDown", value: key }, { type: "keyUp", value: key }, ...(pauseMs > 0 ? [{ type: "pause", duration: Math.round(pauseMs) }] : []),
        ]);
        await driver.sessionCall("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
      },
      async screenshot(name) {
        await app.execute(keepPainting);
        let data: string;
        try {
          data = (await driver.sessionCall("GET", "/screenshot")) as string;
        } finally {
          await app.execute(stopPainting);
        }
        await mkdir(screenshotDir, { recursive: true });
        const file = join(screenshotDir, `${name.replace(/[^A-Za-z0-9._-]+/g, "-")}.png`);
        await writeFile(file, Buffer.from(data, "base64"));
        return file;
      },
      async resize(width, height) {
        await driver.sessionCall("POST", "/window/rect", { width, height });
        await waitFor(
          () => execute<boolean>((w: number, h: number) => window.innerWidth === w && window.innerHeight === h, width, height),
          `a ${width} × ${height} window`,
        );
      },
      async windows() {
        return (await x11Probe("list"))
          .split("\n")
          .filter(Boolean)
          .map((line) => {
            const [id, ...name] = line.split("\t");
            return { id: id!, name: name.join("\t") };
          });
      },
      async requestClose(windowId) {
        await x11Probe("close", windowId);
      },
      async hideWindow(windowId) {
        await x11Probe("hide", windowId);
      },
      async focusedWindow() {
        return (await x11Probe("focus")).trim();
      },
      spawn(args, spawnOptions = {}) {
        const { command = binary, ...rest } = spawnOptions;
        const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"], ...rest });
        processes.push(child);
        return started(child);
      },
      async stop() {
        await driver.call("DELETE", `/session/${driver.session}`).catch(() => undefined);
        await endProgram(state);
        await shutdown(processes);
        await rm(home, { recursive: true, force: true, maxRetries: 5 });
      },
    };
    return app;
  } catch (error) {
    if (launched) await endProgram(state);
    await shutdown(processes);
    await rm(home, { recursive: true, force: true, maxRetries: 5 });
    throw error;
  }
}

/** The program the driver started is not our child: end it by its pid if it still runs. */
async function endProgram(state: string): Promise<void> {
  const pid = Number((await readFile(join(state, "pid"), "utf8").catch(() => "")).trim());
  if (!(pid > 0)) return;
  // Only while that pid is still our program (a pid can be reused once it ended).
  const command = await readFile(`/proc/${pid}/cmdline`, "utf8").catch(() => "");
  if (command.split("\0")[0] !== binary) return;
  try {
    process.kill(pid, "SIGTERM");
  } catch {
    return; // already gone
  }
  await waitFor(async () => {
    try {
      process.kill(pid, 0);
      return false;
    } catch {
      return true;
    }
  }, "the program to end", 5000).catch(() => process.kill(pid, "SIGKILL"));
}

async function shutdown(processes: ChildProcess[]): Promise<void> {
  for (const child of processes.reverse()) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      const ended = once(child, "exit");
      const killed = sleep(3000).then(() => child.kill("SIGKILL"));
      await Promise.race([ended, killed]);
    }
  }
}
