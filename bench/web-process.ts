// The program's web process, its resident memory and the program's CPU time, as the benches
// that drive the real program read them.
import { readFile } from "node:fs/promises";
import { childProcesses, webProcess, type App } from "../frontend/tests/e2e/harness";

/** Resident memory now and at its peak (VmRSS, VmHWM), in KiB. */
export async function memoryKiB(pid: number): Promise<{ now: number; peak: number }> {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  const field = (name: string) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
  return { now: field("VmRSS"), peak: field("VmHWM") };
}

/** CPU time (user and system) of a process or thread from its stat file under /proc, in milliseconds. */
async function statCpuMs(path: string): Promise<number> {
  const stat = await readFile(path, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  // utime and stime, in the kernel's clock ticks of 10 ms.
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

/** CPU time (user and system) that the process `pid` has used, in milliseconds. */
export function cpuMs(pid: number): Promise<number> {
  return statCpuMs(`/proc/${pid}/stat`);
}

/** CPU time of the web process's main thread so far, in ms: what the page's own work costs, whatever else the machine runs. */
export async function mainThreadCpuMs(app: App): Promise<number> {
  const web = await webProcess(app);
  return statCpuMs(`/proc/${web}/task/${web}/stat`);
}

/** CPU time of the program and of its web and network processes, in milliseconds. */
export async function programCpuMs(app: App): Promise<number> {
  const pid = await app.pid();
  const times = await Promise.all([pid, ...(await childProcesses(pid)).map((child) => child.pid)].map((one) => cpuMs(one).catch(() => 0)));
  return times.reduce((sum, time) => sum + time, 0);
}
