// The window, its page, the page's policy, the command bridge, the close
// protocol and the single instance, on the real program.
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { createServer, type Server } from "node:http";
import { once } from "node:events";
import { readFile, readdir } from "node:fs/promises";
import { join, relative } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { buildDir, startApp, waitFor, type App } from "./harness";

const windowTitle = "Quorvalex \u00b7 Vizud Uradazuda";
const policy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; font-src 'self' blob: data:; " +
  "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self' https://updates.quorvalex.invalid; " +
  "object-src 'none'; frame-src 'none'; base-uri 'none'";

let app: App;

beforeAll(async () => {
  // No file arguments: the page's open-request poller takes queued files at
  // once (the Writer's own tests follow a file through it).
  app = await startApp({ args: ["--verbose"] });
});
afterAll(async () => {
  await app?.stop();
});

async function distFiles(dir: string): Promise<string[]> {
  const entries = await readdir(dir, { withFileTypes: true, recursive: true });
  return entries.filter((entry) => entry.isFile()).map((entry) => "/" + relative(dir, join(entry.parentPath, entry.name)));
}

describe("the window and its page", () => {
  test("one window titled for the product, at its configured size", async () => {
    const windows = await app.windows();
    expect(windows.map((w) => w.name)).toEqual([windowTitle]);
    const size = await app.execute<[number, number]>(() => [window.innerWidth, window.innerHeight]);
    expect(size).toEqual([1240, 820]);
  });

  test("every file of the front-end build is served byte-exact with its type; others are not found", async () => {
    const dist = join(buildDir, "src", "frontend-dist");
    const paths = await distFiles(dist);
    expect(paths).toContain("/index.html");
    // The licence notices, written from the installed packages.
    expect(paths).toEqual(expect.arrayContaining(["/notices/index.txt", "/notices/markdown-it.txt", "/notices/supplemental/linkify-it.txt"]));
    const expected: Record<string, string> = {};
    for (const path of paths) expected[path] = createHash("sha256").update(await readFile(join(dist, path))).digest("hex");

    const served = await app.execute<Record<string, { status: number; type: string | null; sha: string; csp: string | null }>>(
      async (list: string[]) => {
        const out: Record<string, { status: number; type: string | null; sha: string; csp: string | null }> = {};
        for (const path of [...list, "/missing.js", "/assets/../index.htm"]) {
          const response = await fetch(path);
          const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
          out[path] = {
            status: response.status,
            type: response.headers.get("content-type"),
            sha: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join(""),
            csp: response.headers.get("content-security-policy"),
          };
        }
        return out;
      },
      paths,
    );
    const types: Record<string, string> = { html: "text/html", js: "text/javascript", css: "text/css", svg: "image/svg+xml", txt: "text/plain" };
    for (const path of paths) {
      expect(served[path]?.status, path).toBe(200);
      expect(served[path]?.sha, path).toBe(expected[path]);
      const extension = path.split(".").pop()!;
      if (types[extension]) expect(served[path]?.type, path).toBe(types[extension]);
    }
    expect(served["/index.html"]?.csp).toBe(policy);
    expect(served["/missing.js"]?.status).toBe(404);
    expect(served["/assets/../index.htm"]?.status).toBe(404);
    expect(await app.execute<string>(() => location.href)).toBe("quorvalex://localhost/index.html");
  });

  test("eval is refused while WebAssembly compiles", async () => {
    const outcome = await app.execute<{ wasm: boolean; eval: string; fn: string }>(async () => {
      const module = await WebAssembly.compile(new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]));
      const attempt = (run: () => unknown) => {
        try {
          run();
          return "ran";
        } catch (error) {
          return (error as Error).name;
        }
      };
      return {
        wasm: module instanceof WebAssembly.Module,
        eval: attempt(() => (0, eval)("1 + 1")),
        fn: attempt(() => new Function("return 1")()),
      };
    });
    expect(outcome).toEqual({ wasm: true, eval: "EvalError", fn: "EvalError" });
  });

  test("a fetch to another origin on 127.0.0.1 is refused and the server sees nothing", async () => {
    let connections = 0;
    const server: Server = createServer((_, response) => response.end("seen"));
    server.on("connection", () => connections++);
    server.listen(0, "127.0.0.1");
    await once(server, "listening");
    const port = (server.address() as { port: number }).port;
    try {
      const result = await app.execute<string>(
        (url: string) => fetch(url).then(() => "answered", (error: Error) => error.name),
        `http://127.0.0.1:${port}/probe`,
      );
      await new Promise((done) => setTimeout(done, 300));
      expect(result).toBe("TypeError");
      expect(connections).toBe(0);
    } finally {
      server.close();
    }
  });

  test("the view shows the page only: other origins and other assets are refused, its own fragments are not", async () => {
    for (const target of ["https://example.invalid/", "/pdfjs/wasm/openjpeg.wasm", "/notices/", "/missing.txt"]) {
      await app.execute((to: string) => {
        location.href = to;
      }, target);
      await new Promise((done) => setTimeout(done, 500));
      expect(await app.execute<string>(() => location.href), target).toBe("quorvalex://localhost/index.html");
    }
    await app.execute(() => {
      location.hash = "#source-page-1";
    });
    expect(await app.execute<string>(() => location.href)).toBe("quorvalex://localhost/index.html#source-page-1");
    await app.execute(() => history.replaceState(null, "", "/index.html"));
    expect(await app.invoke("pending_open", {})).toEqual({ ok: true, value: null });
  });

  test("a write past a file-size limit cannot end the program: SIGXFSZ is ignored", async () => {
    const status = await readFile(`/proc/${await app.pid()}/status`, "utf8");
    const ignored = BigInt("0x" + /^SigIgn:\s*([0-9a-f]+)$/m.exec(status)![1]!);
    const SIGXFSZ = 25n;
    expect((ignored >> (SIGXFSZ - 1n)) & 1n).toBe(1n);
  });

  test("the page can neither open windows nor download files", async () => {
    const opened = await app.execute<boolean>(() => {
      const link = document.createElement("a");
      link.href = "/index.html";
      link.download = "copy.html";
      document.body.append(link);
      link.click();
      link.remove();
      return window.open("/index.html") !== null;
    });
    await new Promise((done) => setTimeout(done, 800));
    expect(opened).toBe(false);
    expect((await app.windows()).map((w) => w.name)).toEqual([windowTitle]);
    const everything = await readdir(app.home, { recursive: true });
    expect(everything.filter((path) => path.endsWith("copy.html"))).toEqual([]);
  });

  test("the page's font stacks hold only installed families, the page's own font face and generic families", async () => {
    const { stdout } = await promisify(execFile)("fc-list", ["--format", "%{family}\n"]);
    const installed = new Set(stdout.split(/[\n,]/).map((family) => family.trim().toLowerCase()));
    const stacks = await app.execute<string[]>(() =>
      ["--font-ui", "--font-prose", "--font-mono"].map((name) => getComputedStyle(document.documentElement).getPropertyValue(name)),
    );
    const families = stacks.map((stack) => stack.split(",").map((family) => family.trim().replace(/^"(.*)"$/, "$1")));
    expect(families[0]).toContain("DejaVu Sans");
    expect(families[0]).not.toContain("Inter");
    expect(families[0].slice(0, 1)).toEqual(["Quorvalex Marks"]);
    expect(families.map((stack) => stack.at(-1))).toEqual(["sans-serif", "serif", "monospace"]);
    const generic = ["system-ui", "sans-serif", "serif", "ui-monospace", "monospace"];
    const unknown = families.flat().filter((family) => family !== "Quorvalex Marks" && !generic.includes(family) && !installed.has(family.toLowerCase()));
    expect(unknown).toEqual([]);
    // The page's own face is made from its bytes: loaded, never waited for.
    const faces = await app.execute<string[][]>(() => [...document.fonts].map((face) => [face.family.replace(/"/g, ""), face.status]));
    expect(faces).toEqual([["Quorvalex Marks", "loaded"]]);
  });
});

describe("the command bridge", () => {
  test("pending_open answers", async () => {
    expect(await app.invoke("pending_open", {})).toEqual({ ok: true, value: null });
  });

  test.each(["close_App", "CLOSE_APP", "no_such_command", ""])("the unknown name %j fails with its sentence", async (name) => {
    expect(await app.invoke(name, {})).toEqual({ ok: false, error: `The command ${JSON.stringify(name)} does not exist.` });
  });

  test("arguments that are not one object fail before the command runs", async () => {
    expect(await app.invoke("pending_open", [1, 2])).toEqual({
      ok: false,
      error: 'The arguments of the command "pending_open" must be one JSON object.',
    });
  });

  test("the page cannot call the program around the bridge", async () => {
    const answer = await app.execute<string>(() =>
      (window as unknown as { webkit: { messageHandlers: { quorvalex: { postMessage(m: string): Promise<string> } } } }).webkit.messageHandlers.quorvalex
        .postMessage('forged\n"pending_open"\n{}')
        .then((value) => value, (error: unknown) => String(error)),
    );
    expect(answer).toBe("eOnly the Quorvalex page may call the program.");
  });
});

describe("the single instance and the close protocol", () => {
  test("a second launch ends with 0 within 2 s, opens no window and reaches the first as request-open", async () => {
    await app.record("request-open");
    const startedAt = Date.now();
    const second = app.spawn([]);
    const { code } = await second.exited;
    expect(Date.now() - startedAt).toBeLessThan(2000);
    expect(code).toBe(0);
    expect(second.stderr()).toBe("");
    await waitFor(async () => (await app.events("request-open")).length === 1, "request-open");
    expect(await app.events("request-open")).toEqual([null]);
    expect((await app.windows()).map((w) => w.name)).toEqual([windowTitle]);
  });

  test("close requests leave the window open; the page ends the program with close_app and status 0", async () => {
    // A second listener holds the page's thread for a while, so the window's
    // fate can be watched before the page's own close handler goes on.
    await app.execute(() =>
      (window as unknown as { quorvalexHost: { listen(e: string, h: () => void): Promise<unknown> } }).quorvalexHost.listen(
        "request-close",
        () => {
          const until = Date.now() + 3000;
          while (Date.now() < until);
        },
      ),
    );
    const [main] = await app.windows();
    await app.requestClose(main!.id);
    await new Promise((done) => setTimeout(done, 300));
    await app.requestClose(main!.id);
    await new Promise((done) => setTimeout(done, 300));
    expect((await app.windows()).map((w) => w.name)).toEqual([windowTitle]);
    expect(await app.exitStatus()).toBeNull();
    // The page's handler finds nothing unsaved and calls close_app.
    expect(await waitFor(() => app.exitStatus().then((status) => (status === null ? undefined : status)), "the exit")).toBe(0);
  });
});
