// Times whole Converter batches: each source imported once, each output written by its
// format worker and handed to a host that answers the write at once, the rows shown as they go.
import { startHarness } from "../../frontend/tests/browser/harness";
import { documentText, median } from "../export/bench-document";

const SOURCES = 8;
const SOURCE_BYTES = 128 * 1024;

function installHost(sources: unknown[]): void {
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    pending_open: () => null,
    pick_conversion_sources: () => sources,
    pick_output_directory: () => "/bench/out",
    write_conversion_output: (args) => `/bench/out/${String(args.name)}-${String(args.format)}-${Math.random()}`,
  };
  (window as unknown as { quorvalexHost: unknown }).quorvalexHost = {
    invoke: (name: string, args: Record<string, unknown>) => Promise.resolve(answers[name]?.(args) ?? null),
    listen: () => Promise.resolve(() => undefined),
  };
}

export async function main(argv: string[]): Promise<void> {
  const runs = Number(argv[0] ?? 3) || 3;
  const text = documentText().slice(0, SOURCE_BYTES);
  const sources = Array.from({ length: SOURCES }, (_, i) => ({ name: `s${i}.md`, kind: "md", text, bytes: null, error: null }));
  const harness = await startHarness();
  try {
    const page = await harness.open();
    await page.addInitScript(installHost, sources);
    await page.addInitScript({ content: "window.load = (path) => import(path);" });
    await page.goto(harness.origin + "/index.html");
    await page.click("#batch");
    await page.waitForFunction(() => document.querySelector("#batch-formats input"));
    await page.evaluate(() => {
      for (const box of document.querySelectorAll<HTMLInputElement>("#batch-formats input")) {
        if (box.value === "html" || box.value === "docx") box.click();
      }
    });
    await page.click("#batch-files");
    await page.click("#batch-folder");
    await page.waitForFunction(() => document.getElementById("batch-start")!.textContent === "Convert to folder");

    const batches: number[] = [];
    const perFormat: Record<string, number[]> = {};
    for (let run = 0; run < runs; run++) {
      const result = await page.evaluate(async () => {
        const message = document.getElementById("batch-message")!;
        const done = new Promise<void>((resolve) => {
          new MutationObserver((_, observer) => {
            if (/ cancelled$/.test(message.textContent ?? "")) {
              observer.disconnect();
              resolve();
            }
          }).observe(message, { childList: true, characterData: true, subtree: true });
        });
        const start = performance.now();
        document.getElementById("batch-start")!.click();
        await done;
        const total = performance.now() - start;
        const rows = JSON.parse(localStorage.getItem("quorvalex.conversion-report.v1")!) as { format: string; time: string; status: string }[];
        return { total, summary: message.textContent, rows };
      });
      if (!result.summary!.startsWith(`${SOURCES * 3} completed`)) throw new Error(`batch ended with ${result.summary}`);
      batches.push(result.total);
      // A row's time is when it started: the next row's start ends it.
      const starts = result.rows.map((row) => Date.parse(row.time));
      result.rows.slice(0, -1).forEach((row, i) => (perFormat[row.format] ??= []).push(starts[i + 1]! - starts[i]!));
    }
    // The same writers called directly, for what the batch adds around them.
    const direct = await page.evaluate(
      async ({ text, runs }) => {
        const { exportSource } = await (window as unknown as { load(path: string): Promise<any> }).load("/src/export/export-task.ts");
        const times: Record<string, number[]> = {};
        for (const format of ["md", "html", "docx"]) {
          for (let i = 0; i < runs; i++) {
            const start = performance.now();
            await exportSource(text, format);
            (times[format] ??= []).push(performance.now() - start);
          }
        }
        return times;
      },
      { text, runs },
    );
    console.log(`Converter batch: ${SOURCES} Markdown sources of ${SOURCE_BYTES / 1024} KiB to md, html and docx (${SOURCES * 3} outputs), ${runs} runs`);
    console.log(`whole batch: median ${median(batches).toFixed(0)} ms, ${(median(batches) / (SOURCES * 3)).toFixed(0)} ms per output`);
    console.log("(the md row of each source also imports it)");
    for (const [format, times] of Object.entries(perFormat)) {
      const alone = median(direct[format] ?? [0]);
      console.log(`  ${format}: median ${median(times).toFixed(0)} ms per row; exportSource alone ${alone.toFixed(0)} ms`);
    }
  } finally {
    await harness.close();
  }
}
