// Times Markdown → DOCX on a 1 MiB document with 200 formulas in headless Chromium, inside a
// module worker as the export runs it: parse, Office Math for every formula (MathJax's
// chunk loaded once per worker, as in a fresh export worker), package and CRC-32.
import { startHarness } from "../../frontend/tests/browser/harness";

const BYTES = 1024 * 1024 - 4096; // just inside the 1 MiB text budget
const FORMULAS = 200;

export async function main(args: string[]): Promise<void> {
  const runs = Number(args[0] ?? 5);
  const harness = await startHarness();
  try {
    const page = await harness.open();
    const result = await page.evaluate(
      async ({ bytes, formulas, runs }) => {
        const section = (n: number, formula: boolean) =>
          [
            `## Section ${n}`, "",
            `Paragraph ${n} with *emphasis*, **strong text**, \`code\` and a [link](https://example.org/${n}).` +
              (formula ? ` Inline $a_{${n % 100}} + \\frac{${n % 100}}{x^2}$ here.` : ""),
            "Another sentence follows so that the paragraph wraps over more than one line.", "",
            `- item ${n}`, `- item ${n + 1}`, "",
            "| a | b |", "| --- | --- |", `| ${n} | ${n * 2} |`, "", "",
          ].join("\n");
        const parts: string[] = [];
        for (let n = 1, length = 0; length < bytes; n++) {
          parts.push(section(n, false));
          length += parts[parts.length - 1]!.length;
        }
        const step = Math.max(1, Math.floor(parts.length / formulas));
        for (let i = 0, placed = 0; i < parts.length && placed < formulas; i += step, placed++) parts[i] = section(i + 1, true);
        const text = parts.join("").slice(0, bytes);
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
      { bytes: BYTES, formulas: FORMULAS, runs },
    );
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;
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
