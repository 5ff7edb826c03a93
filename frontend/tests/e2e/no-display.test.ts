// Without a window system the program says why and ends with status 1.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, test } from "vitest";
import { binary } from "./harness";

test("no display: 'Error: ' on standard error and status 1", async () => {
  const home = await mkdtemp(join(tmpdir(), "quorvalex-nodisplay-"));
  try {
    const child = spawn(binary, [], {
      // No DISPLAY, no Wayland and a bus that is not there: nothing to hand over to.
      env: { PATH: process.env.PATH, HOME: home, XDG_RUNTIME_DIR: home, DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}` },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
    const code = await new Promise<number | null>((done) => child.on("exit", done));
    expect(code).toBe(1);
    expect(stderr).toMatch(/(^|\n)Error: .+\n/);
  } finally {
    await rm(home, { recursive: true, force: true });
  }
});
