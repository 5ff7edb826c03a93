// Measures one start of the program per round; see ./run.
import { readFile } from "node:fs/promises";
import { childProcesses, startApp } from "../../frontend/tests/e2e/harness";
import { measureAssets, printAssets } from "./assets";

const ticksPerSecond = 100; // USER_HZ on Linux

/** Wall-clock time (ms since the epoch) at which process `pid` was started. */
async function startedAt(pid: number): Promise<number> {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptime = Number((await readFile("/proc/uptime", "utf8")).split(" ")[0]);
  return Date.now() - (uptime - startTicks / ticksPerSecond) * 1000;
}

async function residentKiB(pid: number): Promise<number> {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
}

/** Where the program's start goes, in ms after exec: the page's origin, its HTML, the main
 * bundle's first module, the main module's start and end. */
interface Phases {
  originMs: number;
  htmlMs: number;
  bundleStartMs: number;
  mainStartMs: number;
  mainEndMs: number;
}

interface Round {
  firstPaintMs: number;
  phases: Phases;
  programKiB: number;
  webKiB: number;
  networkKiB: number;
}

async function round(binary?: string): Promise<Round> {
  const app = await startApp({ binary });
  try {
    const pid = await app.pid();
    const exec = await startedAt(pid);
    const paint = await app.execute<number>(async () => {
      const paints = performance.getEntriesByType("paint");
      const first = paints.find((entry) => entry.name === "first-contentful-paint") ?? paints[0];
      if (first) return performance.timeOrigin + first.startTime;
      // No paint timing: the next frame after load is the first render.
      return new Promise<number>((done) => requestAnimationFrame(() => done(performance.timeOrigin + performance.now())));
    });
    // The bare window has no marks: only its page origin counts there.
    const phases = await app.execute<Phases>(() => {
      const mark = (name: string) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
      const navigation = performance.getEntriesByType("navigation")[0] as PerformanceNavigationTiming | undefined;
      return {
        originMs: performance.timeOrigin,
        htmlMs: navigation?.responseEnd ?? NaN,
        bundleStartMs: mark("bundle-start"),
        mainStartMs: mark("main-start"),
        mainEndMs: mark("main-started"),
      };
    });
    phases.originMs -= exec;
    for (const key of ["htmlMs", "bundleStartMs", "mainStartMs", "mainEndMs"] as const) phases[key] += phases.originMs;
    await new Promise((done) => setTimeout(done, 1000)); // let memory settle after start-up
    const processes = await childProcesses(pid);
    const kib = (name: string) => {
      const child = processes.find((process) => process.name === name);
      return child ? residentKiB(child.pid) : Promise.resolve(0);
    };
    return {
      firstPaintMs: paint - exec,
      phases,
      programKiB: await residentKiB(pid),
      webKiB: await kib("WebKitWebProces"),
      networkKiB: await kib("WebKitNetworkPr"),
    };
  } finally {
    await app.stop();
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

/** The bare GTK window with one WebKit view showing a one-line page, built beside the program. */
const bareWindow = process.env.QUORVALEX_BARE_WINDOW;

export async function main(args: string[]): Promise<void> {
  const rounds = Number(args[0] ?? 5);
  const results: Round[] = [];
  const bare: Round[] = [];
  // Alternating, so both see the same load on a shared machine.
  for (let i = 0; i < rounds; i++) {
    const result = await round();
    results.push(result);
    const yardstick = bareWindow ? await round(bareWindow) : undefined;
    if (yardstick) bare.push(yardstick);
    console.log(
      `round ${i + 1}: first paint ${result.firstPaintMs.toFixed(0)} ms after exec` +
        (yardstick ? ` (bare window ${yardstick.firstPaintMs.toFixed(0)} ms)` : "") +
        `; resident program ${(result.programKiB / 1024).toFixed(1)} MiB, ` +
        `web process ${(result.webKiB / 1024).toFixed(1)} MiB, network process ${(result.networkKiB / 1024).toFixed(1)} MiB`,
    );
  }
  const pick = (key: Exclude<keyof Round, "phases">, of = results) => median(of.map((result) => result[key]));
  const phase = (key: keyof Phases, of = results) => median(of.map((result) => result.phases[key])).toFixed(0);
  console.log(
    `median of ${rounds}, ms after exec: page origin ${phase("originMs")}, HTML read ${phase("htmlMs")}, ` +
      `bundle starts ${phase("bundleStartMs")} (read and compiled), main module starts ${phase("mainStartMs")} (its libraries set up), ` +
      `main module done ${phase("mainEndMs")} (editor, preview, buttons), first paint ${pick("firstPaintMs").toFixed(0)}` +
      (bare.length ? `; bare window: page origin ${phase("originMs", bare)}, first paint ${pick("firstPaintMs", bare).toFixed(0)}` : ""),
  );
  console.log(`median of ${rounds}: exec to first paint ${pick("firstPaintMs").toFixed(0)} ms (exec time from /proc, 10 ms steps; started under WebKitWebDriver)`);
  console.log(
    `median resident memory: program ${(pick("programKiB") / 1024).toFixed(1)} MiB, web process ${(pick("webKiB") / 1024).toFixed(1)} MiB, ` +
      `network process ${(pick("networkKiB") / 1024).toFixed(1)} MiB`,
  );
  if (bare.length) {
    const bareMs = pick("firstPaintMs", bare);
    const ratio = pick("firstPaintMs") / bareMs;
    console.log("\n| Measure | Now |\n|---|---|");
    console.log(`| Start-up, exec to painted window, against a bare GTK window with a WebKitGTK view showing a one-line page | ` +
      `${(pick("firstPaintMs") / 1000).toFixed(2)} s against ${(bareMs / 1000).toFixed(2)} s (${ratio.toFixed(2)}×) |`);
  }
  console.log("");
  printAssets(await measureAssets());
}
