// Times exportSource(text, "html") on a 1 MiB document: worker start, parse, KaTeX MathML
// for every formula, and the transfer of the page's bytes back.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startHarness } from "../../frontend/tests/browser/harness";

const BYTES = 1024 * 1024 - 4096;  // just inside the 1 MiB text budget
const FORMULAS = 200;

function documentText(): string {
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
  for (let n = 1, length = 0; length < BYTES; n++) {
    parts.push(section(n, false));
    length += parts[parts.length - 1]!.length;
  }
  const step = Math.max(1, Math.floor(parts.length / FORMULAS));
  for (let i = 0, placed = 0; i < parts.length && placed < FORMULAS; i += step, placed++) parts[i] = section(i + 1, true);
  return parts.join("").slice(0, BYTES);
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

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
