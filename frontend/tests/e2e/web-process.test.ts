// A web process that dies must not leave a window that nobody can close.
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
