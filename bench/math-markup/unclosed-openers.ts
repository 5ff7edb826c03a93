// Parse time of 10,000 display-formula openers that never close, in the shapes where a
// rescan to the end of the text would turn quadratic.
import { createMarkdown } from "../../frontend/src/shared/markdown-factory";

const lines = Array.from({ length: 10_000 }, () => "$$ a");
const shapes: [string, string][] = [
  ["one paragraph", lines.join("\n")],
  ["separate paragraphs", lines.join("\n\n")],
  ["a list item each", lines.map((l) => `- ${l}`).join("\n")],
  ["quoted", lines.map((l) => `> ${l}`).join("\n")],
];

export function main(args: string[]): void {
  const rounds = Number(args[0] ?? 5);
  const md = createMarkdown({ math: true });
  console.log(`math markup: 10,000 unclosed openers, best of ${rounds} parses`);
  for (const [label, source] of shapes) {
    let best = Infinity;
    for (let i = 0; i < rounds; i++) {
      const started = performance.now();
      md.parse(source, {});
      best = Math.min(best, performance.now() - started);
    }
    console.log(`  ${label.padEnd(20)} ${best.toFixed(1)} ms`);
  }
}
