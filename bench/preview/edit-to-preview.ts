// Types into the editor of the Writer page in Split view and times each edit until the
// preview shows it: the 180 ms coalescing delay, the request, the worker's parse, render
// and mathematics, and the patch of the preview's DOM and its next frame.
import type { Page } from "playwright-core";
import { startHarness } from "../../frontend/tests/browser/harness";

/** Sections of Markdown with `formulas` formulas spread over them, or `paragraphs` paragraphs each holding one. */
const documents = [
  { label: "100 KiB with 200 formulas", bytes: 100 * 1024, formulas: 200, paragraphs: 0 },
  // Just inside the 1 MiB text budget, so the preview renders rather than pausing.
  { label: "1 MiB with 200 formulas", bytes: 1024 * 1024 - 4096, formulas: 200, paragraphs: 0 },
  { label: "3,000 paragraphs each with a formula", bytes: 0, formulas: 0, paragraphs: 3000 },
];
type Document = (typeof documents)[number];
const DELAY_MS = 180;

async function setUp(page: Page, { bytes, formulas, paragraphs }: Document): Promise<number> {
  return page.evaluate(async ({ bytes, formulas, paragraphs }) => {
    const section = (n: number, formula: boolean) =>
      [
        `## Section ${n}`, "",
        `Paragraph ${n} with *emphasis*, **strong text**, \`code\` and a [link](https://example.org/${n}).` +
          (formula ? ` Inline $a_{${n % 100}} + \\frac{${n % 100}}{x^2}$ here.` : ""),
        "Another sentence follows so that the paragraph wraps over more than one line in the pane.", "",
        `- item ${n}`, `- item ${n + 1}`, "",
        `| a | b |`, `| --- | --- |`, `| ${n} | ${n * 2} |`, "", "",
      ].join("\n");
    const parts: string[] = [];
    let length = 0;
    for (let n = 1; length < bytes && paragraphs === 0; n++) {
      const s = section(n, false);
      parts.push(s);
      length += s.length;
    }
    // Spread the formulas evenly over the document.
    const step = Math.max(1, Math.floor(parts.length / formulas));
    for (let i = 0, placed = 0; i < parts.length && placed < formulas; i += step, placed++) parts[i] = section(i + 1, true);
    const formulaParagraph = (n: number) =>
      `Another sentence ${n} holds a formula $\\frac{x_{${n % 100}}}{2}$ in its words.\n\n`;
    const text = paragraphs > 0
      ? Array.from({ length: paragraphs }, (_, n) => formulaParagraph(n)).join("")
      : parts.join("").slice(0, bytes);

    // The real Writer page: its editor, preview pipeline and worker, and its styles.
    const { writerEditor } = await load("/src/writer/document/document-state.ts");
    const editor = writerEditor();
    editor.view.dispatch({ changes: { from: 0, to: editor.view.state.doc.length, insert: text } });
    const preview = document.getElementById("preview")!;
    const patched = () =>
      new Promise<number>((resolve) => {
        const observer = new MutationObserver(() => {
          observer.disconnect();
          requestAnimationFrame(() => resolve(performance.now()));
        });
        // Only the patch itself: nodes replaced inside the preview.
        observer.observe(preview, { childList: true, subtree: true });
      });
    const started = performance.now();
    document.querySelector<HTMLElement>('.modes button[data-mode="split"]')!.click();
    // The first render also loads the mathematics chunk.
    while (!preview.querySelector("svg")) await new Promise((r) => setTimeout(r, 5));
    const w = window as unknown as { edit(): Promise<number> };
    const caret = text.indexOf("Another sentence", Math.floor(text.length / 2));
    let typed = 0;
    w.edit = async () => {
      const shown = patched();
      const start = performance.now();
      editor.view.dispatch({ changes: { from: caret + typed, insert: "x" }, userEvent: "input.type" });
      typed++;
      return (await shown) - start;
    };
    return performance.now() - started;
  }, { bytes, formulas, paragraphs });
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1] ?? NaN;
}

export async function main(args: string[]): Promise<void> {
  const edits = Number(args[0] ?? 12);
  const harness = await startHarness();
  try {
    console.log(`edit to patched preview, ${edits} edits per document (includes the ${DELAY_MS} ms coalescing delay)`);
    const table: string[] = [];
    for (const size of documents) {
      const page = await harness.open("/index.html");
      await page.waitForFunction(() => document.querySelector("#editor .cm-content") !== null);
      // As on the test pages: a string, so that no transform rewrites the import.
      await page.addScriptTag({ content: "window.load = (path) => import(path);" });
      const first = await setUp(page, size);
      const samples: number[] = [];
      for (let i = 0; i < edits; i++) samples.push(await page.evaluate(() => (window as unknown as { edit(): Promise<number> }).edit()));
      const work = samples.map((ms) => ms - DELAY_MS);
      console.log(
        `${size.label}: first render ${first.toFixed(0)} ms · edit median ${median(samples).toFixed(0)} ms` +
          ` (after the delay ${median(work).toFixed(0)} ms), worst ${Math.max(...samples).toFixed(0)} ms`,
      );
      table.push(`| Edit to patched preview, ${size.label} | median ${median(samples).toFixed(0)} ms, worst ${Math.max(...samples).toFixed(0)} ms |`);
      await page.close();
    }
    console.log("\n| Measure | Now |\n|---|---|\n" + table.join("\n"));
  } finally {
    await harness.close();
  }
}
