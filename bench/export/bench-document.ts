// The 1 MiB document both export benches convert: sections with emphasis, code, a link, a
// list and a table, and 200 inline formulas spread evenly through it.
const BYTES = 1024 * 1024 - 4096;  // just inside the 1 MiB text budget
export const FORMULAS = 200;

export function documentText(): string {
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

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}
