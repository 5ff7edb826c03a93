// Times exportSource(text, "html") on a 1 MiB document: worker start, parse, KaTeX MathML
// for every formula, and the transfer of the page's bytes back.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startHarness } from "../../frontend/tests/browser/harness";
import { documentText, FORMULAS, median } from "./bench-document";


function otherConverter(text: string, runs: number): string | undefined {
  const found = ["pandoc", "cmark-gfm"].find((tool) => spawnSync("sh", ["-c", `command -v ${tool}`]).status === 0);
  if (!found) return undefined;
  const folder = mkdtempSync(join(tmpdir(), "quorvalex-bench-export-"));
  try {
    const input = join(folder, "doc.md");
    writeFileSync(input, text);
    const args = found === "pandoc" ? ["-f", "markdown", "-t", "html", "--mathml", input] : ["-e", "table", input];
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      execFileSync(found, args, { maxBuffer: 64 * 1024 * 1024 });
      times.push(performance.now() - start);
    }
    return `${found}: median ${median(times).toFixed(0)} ms`;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export async function main(argv: string[]): Promise<void> {
  const runs = Number(argv[0] ?? 5) || 5;
  const text = documentText();
  const harness = await startHarness();
  try {
    const page = await harness.open();
    const times = await page.evaluate(
      async ({ text, runs }) => {
        const { exportSource } = await load("/src/export/export-task.ts");
        await exportSource("# warm", "html");
        const out: { ms: number; bytes: number }[] = [];
        for (let i = 0; i < runs; i++) {
          const start = performance.now();
          const result = await exportSource(text, "html");
          out.push({ ms: performance.now() - start, bytes: result.bytes.length });
        }
        return out;
      },
      { text, runs },
    );
    console.log(`md → html, ${(text.length / 1024).toFixed(0)} KiB of Markdown, ${FORMULAS} formulas, ${runs} runs`);
    console.log(`exportSource: median ${median(times.map((t) => t.ms)).toFixed(0)} ms, page ${(times[0]!.bytes / 1024).toFixed(0)} KiB`);
    console.log(otherConverter(text, runs) ?? "no command-line converter (pandoc, cmark-gfm) installed to compare with");
  } finally {
    await harness.close();
  }
}
