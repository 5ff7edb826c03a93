// A web process that dies must not leave a window that nobody can close.
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { childProcesses, startApp, waitFor, type App } from "./harness";

let app: App;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

async function webProcessOf(pid: number): Promise<number | undefined> {
  return (await childProcesses(pid)).find((child) => child.name.startsWith("WebKitWebProc"))?.pid;
}

test("after its web process is killed the page is reloaded and the window can still be closed", async () => {
  // The driver drops its session when the page crashes, so from here on only
  // the window system and the process are watched.
  const pid = await app.pid();
  const first = await waitFor(() => webProcessOf(pid), "the web process");
  process.kill(first, "SIGKILL");
  await waitFor(async () => {
    const now = await webProcessOf(pid);
    return now !== undefined && now !== first;
  }, "a new web process for the reloaded page");
  const [main] = await app.windows();
  expect(main).toBeDefined();
  // Whether the reloaded page or the window itself takes the request depends
  // on how far the reload got, and a page still starting may not listen yet:
  // ask again until the program ends.
  const status = await waitFor(
    async () => {
      const ended = await app.exitStatus();
      if (ended !== null) return ended;
      await app.requestClose(main!.id).catch(() => undefined);
      await new Promise((done) => setTimeout(done, 1000));
      return (await app.exitStatus()) ?? undefined;
    },
    "the exit",
    60_000,
  );
  expect(status).toBe(0);
});

test("a web process that ends on every start ends the program with an error instead of reloading for ever", async () => {
  // A library preloaded into every process of the program that ends each web process as it starts.
  const folder = await mkdtemp(join(tmpdir(), "quorvalex-crash-"));
  const source = join(folder, "crash.c");
  await writeFile(
    source,
    `#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
typedef struct _GMainLoop GMainLoop;
/* The web process ends once it has started and is about to serve its page; other processes run their loop. */
void g_main_loop_run(GMainLoop* loop) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) { exe[n] = 0; if (strstr(exe, "WebKitWebProcess")) abort(); }
  void (*run)(GMainLoop*) = (void (*)(GMainLoop*))dlsym(RTLD_NEXT, "g_main_loop_run");
  run(loop);
}
`,
  );
  const library = join(folder, "crash.so");
  await new Promise<void>((done, failed) =>
    execFile("cc", ["-shared", "-fPIC", "-o", library, source, "-ldl"], (error) => (error ? failed(error) : done())),
  );
  // The first program leaves the bus name free for the one that cannot show its page.
  await app.invoke("close_app").catch(() => undefined);
  await waitFor(async () => (await app.exitStatus()) !== null, "the first program to end");
  const broken = app.spawn([], { env: { ...app.env, LD_PRELOAD: library } });
  const { code } = await broken.exited;
  await rm(folder, { recursive: true, force: true });
  expect(code).toBe(1);
  expect(broken.stderr()).toMatch(/^Error: the page could not be shown: its web process crashed 3 times while it was loading\n$/m);
});
