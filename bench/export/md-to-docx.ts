// Times Markdown → DOCX on a 1 MiB document with 200 formulas in headless Chromium, inside a
// module worker as the export runs it: parse, Office Math for every formula (MathJax's
// chunk loaded once per worker, as in a fresh export worker), package and CRC-32.
import { startHarness } from "../../frontend/tests/browser/harness";
import { documentText, FORMULAS, median } from "./bench-document";


export async function main(args: string[]): Promise<void> {
  const runs = Number(args[0] ?? 5);
  const harness = await startHarness();
  try {
    const page = await harness.open();
    const result = await page.evaluate(
      async ({ text, runs }) => {
        const source = `self.onmessage = async (e) => {
            let start = performance.now();
            const { writeDocx } = await import("${location.origin}/src/export/docx/docx-export.ts");
            await import("${location.origin}/src/export/math/math-export.ts");
            const load = performance.now() - start;
            start = performance.now();
            const warnings = [];
            const out = await writeDocx(e.data, warnings);
            self.postMessage({ load, ms: performance.now() - start, size: out.length, warnings: warnings.length });
          };`;
        const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
        const times: { load: number; ms: number; size: number }[] = [];
        for (let i = 0; i < runs + 1; i++) {
          // A fresh worker each run, as each export gets one; the first run warms the dev server's module cache.
          const worker = new Worker(url, { type: "module" });
          const answer = await new Promise<{ load: number; ms: number; size: number }>((resolve, reject) => {
            worker.onmessage = (e) => resolve(e.data);
            worker.onerror = (e) => reject(new Error(e.message || "the bench worker failed"));
            worker.postMessage(text);
          });
          worker.terminate();
          times.push(answer);
        }
        return { length: text.length, times: times.slice(1) };
      },
      { text: documentText(), runs },
    );
    const ms = result.times.map((t) => t.ms);
    console.log(
      `md → docx, ${(result.length / 1024).toFixed(0)} KiB, ${FORMULAS} formulas, ${runs} runs: ` +
        `median ${median(ms).toFixed(0)} ms, best ${Math.min(...ms).toFixed(0)} ms, output ${(result.times[0]!.size / 1024).toFixed(0)} KiB; ` +
        `loading the modules from the development server first took a median ${median(result.times.map((t) => t.load)).toFixed(0)} ms`,
    );
  } finally {
    await harness.close();
  }
}
