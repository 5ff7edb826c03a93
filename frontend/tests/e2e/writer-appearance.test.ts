// The "system" colour mode on the real program follows the desktop portal's
// appearance setting, at start and when it changes.
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { afterAll, beforeAll, expect, test } from "vitest";
import { helper, startApp, waitFor, type App } from "./harness";

let app: App;
let portal: ChildProcess;

beforeAll(async () => {
  app = await startApp({
    beforeLaunch: async (env) => {
      portal = spawn(helper("quorvalex-fake-settings-portal"), ["--scheme", "1"], { env, stdio: ["pipe", "pipe", "inherit"] });
      const [ready] = await once(portal.stdout!, "data");
      expect(String(ready).trim()).toBe("ready");
    },
  });
});
afterAll(async () => {
  await app?.stop();
  portal?.kill("SIGTERM");
});

const background = () => app.execute<string>(() => getComputedStyle(document.body).backgroundColor);
// A sidebar button, read as soon as the mode changed: it must follow at once, not keep its first colour.
const control = () => app.execute<string>(() => getComputedStyle(document.getElementById("open")!).backgroundColor);
const prefersDark = () => app.execute<boolean>(() => matchMedia("(prefers-color-scheme: dark)").matches);

test("System mode is dark while the desktop prefers dark, and light once it changes", async () => {
  await waitFor(prefersDark, "the desktop's dark preference");
  await app.click(".writer-preferences > summary");
  await app.click('button[aria-label="System color mode"]');
  expect(await background()).toBe("rgb(32, 38, 33)");
  expect(await control()).toBe("rgb(43, 51, 46)");

  portal.stdin!.write("2\n");
  await waitFor(async () => !(await prefersDark()), "the change to light");
  expect(await background()).toBe("rgb(251, 250, 247)");
  expect(await control()).toBe("rgb(255, 255, 255)");

  // Light mode stays light whatever the desktop prefers.
  portal.stdin!.write("1\n");
  await waitFor(prefersDark, "the change back to dark");
  await app.click('button[aria-label="Light color mode"]');
  expect(await background()).toBe("rgb(251, 250, 247)");
});
