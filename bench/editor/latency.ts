// Drives real key presses into the editor and times each one from its key-down to the end of the frame that shows it.
import type { Page } from "playwright-core";
import { startHarness } from "../../frontend/tests/browser/harness";

const sizes = [
  { label: "100 KiB", bytes: 100 * 1024 },
  { label: "1 MiB", bytes: 1024 * 1024 },
  { label: "5 MiB", bytes: 5 * 1024 * 1024 },
];

interface Sample { latency: number; frames: number }

/** Where the caret types, as a fraction of the document: the parse and the view work grow with the text above it. */
const places = [
  { label: "middle", at: 0.5 },
  { label: "end", at: 0.98 },
];

/** Builds the editor on a Markdown document of about `bytes` characters with the caret in a paragraph at `at`. */
async function setUp(page: Page, bytes: number, at: number): Promise<number> {
  return page.evaluate(async ({ bytes, at }) => {
    const section = (n: number) => [
      `## Section ${n}`, "",
      `Paragraph ${n} with *emphasis*, **strong text**, \`code\` and a [link](https://example.org/${n}).`,
      "Another sentence follows so that the paragraph wraps over more than one line in the pane.", "",
      `- item ${n}`, `- [x] task ${n}`, `  1. nested ${n}`, "",
      `> quoted line ${n}`, "",
      "```ts", `const value${n} = ${n} * 2;`, "```", "",
      `| a | b |`, `| --- | --- |`, `| ${n} | $x^${n}$ |`, "", "",
    ].join("\n");
    const parts: string[] = [];
    let length = 0;
    for (let n = 1; length < bytes; n++) { const s = section(n); parts.push(s); length += s.length; }
    const text = parts.join("");
    const parent = document.createElement("div");
    parent.style.cssText = "height: 700px; width: 900px; display: flex;";
    document.body.append(parent);
    const style = document.createElement("style");
    style.textContent = ".cm-editor { flex: 1; height: 100%; } .cm-scroller { overflow: auto; }";
    document.head.append(style);
    const started = performance.now();
    const { createMarkdownEditor } = await load("/src/writer/editor/markdown-editor.ts");
    const editor = createMarkdownEditor(parent, text, () => {}, () => {});
    const built = performance.now() - started;
    // Long tasks show the background parse still catching up with the view.
    const quiet = { lastLongTask: performance.now() };
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) quiet.lastLongTask = entry.startTime + entry.duration;
    }).observe({ type: "longtask" });
    (window as unknown as { quiet: typeof quiet }).quiet = quiet;
    const caret = text.indexOf("Another sentence", Math.floor(text.length * at));
    editor.view.dispatch({ selection: { anchor: caret }, scrollIntoView: true });
    editor.view.focus();

    // A running frame clock: each key-down notes the last frame; the first frame after its change notes the count.
    const bench = { lastFrame: 0, intervals: [] as number[], samples: [] as { latency: number; frames: number }[] };
    const tick = (time: number) => {
      if (bench.lastFrame) bench.intervals.push(time - bench.lastFrame);
      bench.lastFrame = time;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    editor.view.contentDOM.addEventListener("keydown", (event: KeyboardEvent) => {
      const start = event.timeStamp;
      const frameAtKey = bench.lastFrame;
      requestAnimationFrame((frame) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const interval = [...bench.intervals].sort((a, b) => a - b)[bench.intervals.length >> 1] ?? 16.7;
          bench.samples.push({ latency: performance.now() - start, frames: Math.round((frame - frameAtKey) / interval) });
        };
        channel.port2.postMessage(null);
      });
    }, { capture: true });
    (window as unknown as { bench: typeof bench }).bench = bench;
    return built;
  }, { bytes, at });
}

async function press(page: Page, key: string, count: number): Promise<Sample[]> {
  await page.evaluate(() => { (window as any).bench.samples = []; });
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    await page.waitForFunction((n) => (window as any).bench.samples.length > n, i);
  }
  return page.evaluate(() => (window as any).bench.samples as Sample[]);
}

function summary(samples: Sample[]): string {
  const sorted = samples.map((s) => s.latency).sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  const nextFrame = samples.filter((s) => s.frames <= 1).length;
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${sorted.at(-1)!.toFixed(1)} ms, `
    + `shown in the next frame ${nextFrame}/${samples.length}`;
}

export async function main(args: string[]): Promise<void> {
  const count = Number.parseInt(args[0] ?? "60", 10) || 60;
  const harness = await startHarness();
  try {
    console.log(`Markdown editor: keystroke-to-paint latency, ${count} keystrokes per kind`);
    console.log("(from the key-down event to the end of the frame that shows it; \"next frame\": no frame was skipped)");
    for (const { label, bytes } of sizes) {
      for (const place of places) {
        const page = await harness.open();
        const built = await setUp(page, bytes, place.at);
        // Let the background parse reach the view, as it has by the time a person starts typing.
        await page.waitForFunction(() => performance.now() - (window as any).quiet.lastLongTask > 1000, null,
          { timeout: 30_000 });
        await press(page, "x", 10);
        const typed = await press(page, "x", count);
        const enter = await press(page, "Enter", Math.ceil(count / 3));
        const erase = await press(page, "Backspace", Math.ceil(count / 3));
        console.log(`${label}, typing in the ${place.label} (editor built in ${built.toFixed(0)} ms)`);
        console.log(`  letter     ${summary(typed)}`);
        console.log(`  Enter      ${summary(enter)}`);
        console.log(`  Backspace  ${summary(erase)}`);
        await page.close();
      }
    }
  } finally {
    await harness.close();
  }
}
