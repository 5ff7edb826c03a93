// Times Markdown → PDF on the 1 MiB document with 200 formulas in headless Chromium, in a
// fresh pdf.worker per run as the export starts it (fonts fetched, laid out, subset), and
// samples the peak resident memory of the web (renderer) process that hosts the page and
// its worker. Export gives each job 60 seconds.
import { readFileSync } from "node:fs";
import { startHarness } from "../../frontend/tests/browser/harness";
import { documentText, FORMULAS, median } from "./bench-document";

const LIMIT_MS = 60_000;

function children(pid: number): number[] {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** Resident memory in bytes of every renderer process below this one. */
function rendererMemory(): Map<number, number> {
  const found = new Map<number, number>();
  const queue = [process.pid];
  while (queue.length > 0) {
    const pid = queue.shift()!;
    for (const child of children(pid)) {
      queue.push(child);
      try {
        if (!readFileSync(`/proc/${child}/cmdline`, "utf8").includes("--type=renderer")) continue;
        const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${child}/status`, "utf8"))?.[1];
        if (rss) found.set(child, Number(rss) * 1024);
      } catch {
        // The process ended between the listing and the read.
      }
    }
  }
  return found;
}

export async function main(args: string[]): Promise<void> {
  const runs = Number(args[0] ?? 3);
  const harness = await startHarness();
  let peak = 0;
  let baseline = 0;
  const sampler = setInterval(() => {
    for (const rss of rendererMemory().values()) peak = Math.max(peak, rss);
  }, 50);
  try {
    const page = await harness.open();
    baseline = Math.max(0, ...rendererMemory().values());
    peak = baseline;
    const result = await page.evaluate(
      async ({ text, runs }) => {
        const times: { ms: number; size: number; pages: number; error?: string }[] = [];
        for (let i = 0; i < runs + 1; i++) {
          // The first run warms the development server's module cache and is not counted.
          const worker = new Worker("/src/export/pdf/pdf.worker.ts", { type: "module" });
          const start = performance.now();
          const answer = await new Promise<{ bytes?: Uint8Array; pageCount?: number; error?: string }>((resolve) => {
            worker.onmessage = (e) => resolve(e.data);
            worker.onerror = (e) => resolve({ error: e.message || "the worker failed" });
            worker.postMessage({ text, format: "pdf", paper: "A4" });
          });
          worker.terminate();
          times.push({ ms: performance.now() - start, size: answer.bytes?.length ?? 0, pages: answer.pageCount ?? 0, error: answer.error });
        }
        return { length: text.length, times: times.slice(1) };
      },
      { text: documentText(), runs },
    );
    const failed = result.times.find((t) => t.error);
    if (failed) throw new Error(`the PDF job failed: ${failed.error}`);
    const ms = result.times.map((t) => t.ms);
    const mib = (bytes: number) => (bytes / 1048576).toFixed(0);
    console.log(
      `md → pdf, ${(result.length / 1024).toFixed(0)} KiB, ${FORMULAS} formulas, ${runs} runs: ` +
        `median ${median(ms).toFixed(0)} ms, best ${Math.min(...ms).toFixed(0)} ms ` +
        `(${median(ms) <= LIMIT_MS ? "within" : "OVER"} the 60 s job limit), ${result.times[0]!.pages} pages, ` +
        `output ${(result.times[0]!.size / 1024).toFixed(0)} KiB; web process peak ${mib(peak)} MiB resident ` +
        `(${mib(peak - baseline)} MiB above the idle page)`,
    );
  } finally {
    clearInterval(sampler);
    await harness.close();
  }
}
