// The longest stall of the page's main thread while each hostile file imports in headless
// Chromium, through importSource as the Writer runs it: the longest task the browser's trace
// shows on the page's main thread, as thread CPU time (which a loaded machine inflates
// little) and as wall time, beside the longest wait between two ticks of a page timer.
// Each file is imported once to warm the page's modules, then `runs` times; the figures
// are the medians.
import { startHarness } from "../../frontend/tests/browser/harness";
import { hostileFiles } from "../../frontend/tests/tools/hostile-files";
import { median } from "../export/bench-document";

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string };
}

/** The longest event on the page's main thread (a task, or the promise work run after one): CPU and wall milliseconds. */
function longestTask(events: TraceEvent[]): { cpu: number; wall: number } {
  const main = new Set(events.filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  let cpu = 0;
  let wall = 0;
  for (const e of events) {
    if (e.ph !== "X" || !main.has(`${e.pid}:${e.tid}`)) continue;
    cpu = Math.max(cpu, (e.tdur ?? 0) / 1000);
    wall = Math.max(wall, (e.dur ?? 0) / 1000);
  }
  return { cpu, wall };
}

export async function main(args: string[]): Promise<void> {
  const runs = Number(args[0] ?? 3);
  const only = args[1];
  const harness = await startHarness();
  try {
    const page = await harness.open();
    console.log("file | longest main-thread task, CPU ms | its wall ms | longest gap between timer ticks, ms");
    for (const file of hostileFiles({ rectangles: 150_000 }).filter((file) => only === undefined || file.name.includes(only))) {
      const cpu: number[] = [];
      const wall: number[] = [];
      const gaps: number[] = [];
      for (let k = 0; k <= runs; k++) {
        await harness.browser.startTracing(page, { categories: ["toplevel"] });
        const gap = await page.evaluate(
          async ({ bytes, kind, name }) => {
            const { importSource } = await load("/src/import/import.ts");
            let running = true;
            let last = performance.now();
            let longest = 0;
            const tick = () => {
              const now = performance.now();
              longest = Math.max(longest, now - last);
              last = now;
              if (running) setTimeout(tick, 0);
            };
            setTimeout(tick, 0);
            await importSource({ name, kind, text: null, bytes: Uint8Array.from(bytes), error: null }).catch(() => undefined);
            running = false;
            return Math.max(longest, performance.now() - last);
          },
          { bytes: [...file.bytes], kind: file.kind, name: file.name },
        );
        const task = longestTask((JSON.parse((await harness.browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] }).traceEvents);
        if (k === 0) continue;
        cpu.push(task.cpu);
        wall.push(task.wall);
        gaps.push(gap);
      }
      console.log(`${file.name} | ${median(cpu).toFixed(0)} | ${median(wall).toFixed(0)} | ${median(gaps).toFixed(0)}`);
    }
  } finally {
    await harness.close();
  }
}
