// Drives real key presses into the editor (letters, Enter and Backspace at a line start, letters inside an emphasised
// word) and times each one from its key-down to the end of the frame that shows it.
import type { Page } from "playwright-core";
import { startHarness } from "../../frontend/tests/browser/harness";

/** The documents typed in: mixed Markdown sections, one paragraph of 70,000 short lines, short paragraphs. */
export const documents = [
  // The measure's own floor: the library's editor with no extension at all, on the smallest text.
  { label: "2 KiB of short paragraphs, bare CodeMirror", kind: "paragraphs", bytes: 2 * 1024, bare: true },
  // Our editor where it has next to nothing to do.
  { label: "2 KiB of short paragraphs", kind: "paragraphs", bytes: 2 * 1024 },
  { label: "1 MiB of mixed sections", kind: "sections", bytes: 1024 * 1024 },
  { label: "5.6 MiB, one paragraph of 70,000 lines", kind: "long paragraph", bytes: 5.6 * 1024 * 1024 },
  { label: "5.6 MiB of short paragraphs", kind: "paragraphs", bytes: 5.6 * 1024 * 1024 },
] as const;
type DocumentKind = (typeof documents)[number]["kind"];

/**
 * Key-down to the end of the frame that shows it; the same without the wait for that frame to begin;
 * main-thread time spent on the key and on that frame; on that frame alone (its callbacks, layout and paint); frames waited.
 */
export interface Sample { latency: number; ready: number; work: number; frame: number; frames: number }

/** Where the caret types, as a fraction of the document: the parse and the view work grow with the text above it. */
export const places = [
  { label: "middle", at: 0.5 },
  { label: "end", at: 0.98 },
];

/** A Markdown document of about `bytes` characters made of sections, one long paragraph or short paragraphs. */
export function documentText(kind: DocumentKind, bytes: number): string {
  const sections = (n: number) => [
    `## Section ${n}`, "",
    `Paragraph ${n} with *emphasis*, **strong text**, \`code\` and a [link](https://example.org/${n}).`,
    "Another sentence follows so that the paragraph wraps over more than one line in the pane.", "",
    `- item ${n}`, `- [x] task ${n}`, `  1. nested ${n}`, "",
    `> quoted line ${n}`, "",
    "```ts", `const value${n} = ${n} * 2;`, "```", "",
    `| a | b |`, `| --- | --- |`, `| ${n} | $x^${n}$ |`, "", "",
  ].join("\n");
  // About 84 characters a line: 70,000 lines make 5.6 MiB.
  const logLine = (n: number) => `Another sentence ${n}: a pasted log line with some words, a *mark* and \`code\` ok.\n`;
  const paragraph = (n: number) => `Another sentence ${n} in a short paragraph with *emphasis* and words.\n\n`;
  const section = kind === "sections" ? sections : kind === "paragraphs" ? paragraph : logLine;
  const parts: string[] = [];
  let length = 0;
  for (let n = 1; length < bytes; n++) { const s = section(n); parts.push(s); length += s.length; }
  return parts.join("");
}

/**
 * Runs in the page: puts the caret in the paragraph at `at` (a fraction of the text) of the page's editor, and
 * times each key from then on into `window.bench.samples`; `window.quiet.lastBusy` notes when the page was last
 * busy for long (a long task, or a frame late by more than 50 ms), as while the background parse catches up.
 * `plain`: types into a plain editable element of 2 KiB laid over the page instead, the engine's own floor.
 */
export function installMeasure(at: number, plain = false): void {
  const quiet = { lastBusy: performance.now() };
  if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) quiet.lastBusy = entry.startTime + entry.duration;
    }).observe({ type: "longtask" });
  }
  (window as unknown as { quiet: typeof quiet }).quiet = quiet;
  let target: HTMLElement;
  if (plain) {
    target = document.createElement("div");
    target.contentEditable = "true";
    target.style.cssText = "position: fixed; inset: 0; z-index: 1000; background: white; overflow: auto; white-space: pre-wrap;";
    target.textContent = "Another sentence in a short paragraph with emphasis and words.\n\n".repeat(32);
    document.body.append(target);
    target.focus();
    getSelection()!.collapse(target.firstChild, 2 * 1024 * at);
  } else {
    // The editor's view, found from its content element as the library's own lookup does.
    const content = document.querySelector<HTMLElement>(".cm-content")!;
    const view = (content as unknown as { cmTile: { root: { view: any } } }).cmTile.root.view;
    const doc = view.state.doc;
    const place = Math.floor(doc.length * at);
    const found = (doc.sliceString(place, place + 65536) as string).indexOf("Another sentence");
    view.dispatch({ selection: { anchor: found >= 0 ? place + found : 0 }, scrollIntoView: true });
    view.focus();
    target = view.contentDOM;
    (window as unknown as { benchView: unknown }).benchView = view;
  }

  // A running frame clock: each key-down notes the last frame; the first frame after its change notes the count.
  const bench = { lastFrame: 0, intervals: [] as number[], samples: [] as Sample[] };
  const tick = (time: number) => {
    if (bench.lastFrame) {
      bench.intervals.push(time - bench.lastFrame);
      if (time - bench.lastFrame > 50) quiet.lastBusy = time;
    }
    bench.lastFrame = time;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  /** Runs `then` with the time when the tasks queued so far have run. */
  const afterTask = (then: (time: number) => void) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => then(performance.now());
    channel.port2.postMessage(null);
  };
  // Runs after each of the editor's updates of its content (the observer's turn comes when the update is done).
  const edited = { last: null as number | null };
  new MutationObserver(() => { edited.last = performance.now(); })
    .observe(target, { subtree: true, childList: true, characterData: true, attributes: true });
  target.addEventListener("keydown", (event: KeyboardEvent) => {
    const start = event.timeStamp;
    const handlingStart = performance.now();
    let handled: number | null = null;
    afterTask((time) => { handled ??= time; });
    edited.last = null;
    const frameAtKey = bench.lastFrame;
    requestAnimationFrame((frame) => {
      const frameStart = performance.now();
      // The key's own work ends with its tasks, or with the editor's last change to its content when the
      // frame came first; at the latest where the frame starts.
      const handling = (handled ?? edited.last ?? frameStart) - handlingStart;
      afterTask((time) => {
        const interval = [...bench.intervals].sort((a, b) => a - b)[bench.intervals.length >> 1] ?? 16.7;
        const work = handling + time - frameStart;
        bench.samples.push({
          latency: time - start, ready: handlingStart - start + work, work, frame: time - frameStart,
          frames: Math.round((frame - frameAtKey) / interval),
        });
      });
    });
  }, { capture: true });
  (window as unknown as { bench: typeof bench }).bench = bench;
}

/**
 * Builds the editor on a Markdown document of about `bytes` characters with the caret in a paragraph at `at`;
 * `bare`: the library's editor with no extensions instead of ours.
 */
export async function setUp(page: Page, kind: DocumentKind, bytes: number, at: number, bare = false): Promise<number> {
  const built = await page.evaluate(async ({ text, bare }) => {
    const parent = document.createElement("div");
    parent.style.cssText = "height: 700px; width: 900px; display: flex;";
    document.body.append(parent);
    const style = document.createElement("style");
    style.textContent = ".cm-editor { flex: 1; height: 100%; } .cm-scroller { overflow: auto; }";
    document.head.append(style);
    const started = performance.now();
    const { createMarkdownEditor } = await load("/src/writer/editor/markdown-editor.ts");
    const editor = createMarkdownEditor(parent, text, () => {}, () => {});
    if (bare) {
      // The page reaches the library through our modules only: its view class is that of our editor.
      const View = editor.view.constructor as new (config: { doc: string; parent: HTMLElement }) => typeof editor.view;
      editor.view.destroy();
      new View({ doc: text, parent });
    }
    return performance.now() - started;
  }, { text: documentText(kind, bytes), bare });
  await page.evaluate(installMeasure, at);
  return built;
}

/** Runs in the page: puts the caret inside the next emphasised word after it, between its second and third letters. */
export function caretIntoMarks(): void {
  const view = (window as any).benchView;
  const head = view.state.selection.main.head;
  const after = view.state.doc.sliceString(head, head + 4096) as string;
  view.dispatch({ selection: { anchor: head + after.indexOf("*") + 3 } });
}

export async function press(page: Page, key: string, count: number): Promise<Sample[]> {
  await page.evaluate(() => { (window as any).bench.samples = []; });
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    await page.waitForFunction((n) => (window as any).bench.samples.length > n, i);
  }
  return page.evaluate(() => (window as any).bench.samples as Sample[]);
}

function quantile(samples: Sample[], q: number, of: "latency" | "ready" | "work" | "frame" = "latency"): number {
  const sorted = samples.map((s) => s[of]).sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
}

function summary(samples: Sample[]): string {
  const at = (q: number) => quantile(samples, q);
  const nextFrame = samples.filter((s) => s.frames <= 1).length;
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${at(1).toFixed(1)} ms, `
    + `to the end of the work p90 ${quantile(samples, 0.9, "ready").toFixed(1)} ms, work p90 ${quantile(samples, 0.9, "work").toFixed(1)} ms `
    + `(the frame itself ${quantile(samples, 0.9, "frame").toFixed(1)}), shown in the next frame ${nextFrame}/${samples.length}`;
}

/** The kinds of key pressed, each one's samples; "first key" is the first letter typed after the document was opened. */
export type KeyGroups = Record<"first key" | "letter" | "Enter" | "Backspace" | "in *marks*", Sample[]>;

export function keyGroups(): KeyGroups {
  return { "first key": [], letter: [], Enter: [], Backspace: [], "in *marks*": [] };
}

/**
 * The keys typed in each document: the first key, nine letters to warm up, `count` letters, a third as many Enter and Backspace,
 * then, given `intoMarks` to put the caret there, letters inside an emphasised word; added to `groups`.
 */
export async function typeKeys(
  press: (key: string, count: number) => Promise<Sample[]>, intoMarks: (() => Promise<unknown>) | null, count: number, groups: KeyGroups,
): Promise<void> {
  groups["first key"].push(...await press("x", 1));
  await press("x", 9);
  groups.letter.push(...await press("x", count));
  groups.Enter.push(...await press("Enter", Math.ceil(count / 3)));
  groups.Backspace.push(...await press("Backspace", Math.ceil(count / 3)));
  if (!intoMarks) return;
  await intoMarks();
  groups["in *marks*"].push(...await press("x", Math.ceil(count / 3)));
}

/** Prints each kind of key's figures and the table of the documents' rows. */
export function report(rows: { label: string; groups: KeyGroups }[]): void {
  console.log("(from the key-down event to the end of the frame that shows it, which includes the wait for that frame to"
    + " begin: 0 to 16.7 ms at 60 Hz, as the key lands anywhere in a frame; \"work\": main-thread time on the key's events"
    + " and on that frame, and on the frame itself: its callbacks, style, layout and paint; \"to the end of the work\": the"
    + " key's wait for the main thread plus its work, without the wait"
    + " for the frame; \"next frame\": no frame was skipped)");
  const table: string[] = [];
  for (const { label, groups } of rows) {
    console.log(label);
    for (const [name, samples] of Object.entries(groups)) if (samples.length) console.log(`  ${name.padEnd(10)} ${summary(samples)}`);
    const { "first key": first, ...typed } = groups;
    const all = Object.values(typed).flat();
    table.push(`| Keystroke to paint, ${label} | p90 ${quantile(all, 0.9).toFixed(0)} ms over ${all.length} real key presses ` +
      `(letters alone p90 ${quantile(groups.letter, 0.9).toFixed(0)} ms` +
      (groups["in *marks*"].length ? `, inside an emphasised word ${quantile(groups["in *marks*"], 0.9).toFixed(0)} ms` : "") +
      "); to the end of the work p90 " +
      `${quantile(all, 0.9, "ready").toFixed(0)} ms; work p90 ${quantile(all, 0.9, "work").toFixed(0)} ms; the frame itself p90 ` +
      `${quantile(all, 0.9, "frame").toFixed(0)} ms; the first key after opening ${first.map((s) => s.latency.toFixed(0)).join(", ")} ms |`);
  }
  console.log("\n| Measure | Now |\n|---|---|\n" + table.join("\n"));
}

export async function main(args: string[]): Promise<void> {
  const count = Number.parseInt(args[0] ?? "60", 10) || 60;
  const harness = await startHarness();
  try {
    console.log(`Markdown editor in headless Chromium: keystroke-to-paint latency, ${count} keystrokes per kind`);
    const rows: { label: string; groups: KeyGroups }[] = [];
    for (const { label, kind, bytes, ...options } of documents) {
      const groups = keyGroups();
      for (const place of places) {
        const page = await harness.open();
        const built = await setUp(page, kind, bytes, place.at, "bare" in options);
        console.log(`${label}, typing in the ${place.label}: editor built in ${built.toFixed(0)} ms`);
        // Let the background parse reach the view, as it has by the time a person starts typing.
        await page.waitForFunction(() => performance.now() - (window as any).quiet.lastBusy > 1000, null,
          { timeout: 30_000 });
        await typeKeys((key, n) => press(page, key, n), () => page.evaluate(caretIntoMarks), count, groups);
        await page.close();
      }
      rows.push({ label, groups });
    }
    report(rows);
  } finally {
    await harness.close();
  }
}
