// The program's web process and its resident memory, as the benches that drive the real
// program read them.
import { readFile } from "node:fs/promises";
import { childProcesses, waitFor, type App } from "../frontend/tests/e2e/harness";

/** Resident memory now and at its peak (VmRSS, VmHWM), in KiB. */
export async function memoryKiB(pid: number): Promise<{ now: number; peak: number }> {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  const field = (name: string) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
  return { now: field("VmRSS"), peak: field("VmHWM") };
}

export async function webProcess(app: App): Promise<number> {
  const pid = await app.pid();
  return waitFor(async () => (await childProcesses(pid)).find((child) => child.name.startsWith("WebKitWebProc"))?.pid, "the web process");
}
