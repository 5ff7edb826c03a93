// The update panel of the real program: the version it shows is the one the native side was
// built with (both come from the project version of the top CMakeLists.txt), and a build that
// cannot update itself says why instead of failing every check.
import { execFile } from "node:child_process";
import { readFile } from "node:fs/promises";
import { promisify } from "node:util";
import { afterAll, beforeAll, expect, test } from "vitest";
import { binary, startApp, waitFor, type App } from "./harness";

let app: App;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

test("the page, the program and the project name one version; a build without an update server says so", async () => {
  const cmake = await readFile(new URL("../../../CMakeLists.txt", import.meta.url), "utf8");
  const project = /^project\(quorvalex VERSION (\S+)/m.exec(cmake)![1];
  const { stdout } = await promisify(execFile)(binary, ["--version"]);
  expect(stdout).toBe(`Quorvalex ${project}\n`);

  const panel = await waitFor(
    () =>
      app.execute(() => {
        const reason = document.getElementById("update-unavailable");
        if (!reason || reason.hidden) return undefined;
        return {
          version: document.querySelector(".update-version")!.textContent,
          reason: reason.textContent,
          checkDisabled: (document.getElementById("update-check") as HTMLButtonElement).disabled,
        };
      }),
    "the update panel to learn that this build cannot update",
  );
  expect(panel).toEqual({
    version: `Quorvalex ${project}`,
    reason: "This build of Quorvalex has no update server.",
    checkDisabled: true,
  });
});
