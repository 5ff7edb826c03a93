// Typing with the live preview on, in the real program: the Writer in Split view under Xvfb, each document opened
// through the file dialog, keys pressed in the middle of it in bursts at a typist's pace, so that preview replies
// land between and during keys. Per key: key-down to two animation frames later; per burst: its last key-down to
// the frame after the preview's patch. A small document is typed in the same run as the yardstick.
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakePortal, type FakePortal } from "../../frontend/tests/e2e/fake-portal";
import { startApp, waitFor, type App } from "../../frontend/tests/e2e/harness";
import { mainThreadCpuMs } from "../web-process";
import { MANUAL_FIGURES, manualText, noisePng, smallText } from "./real-shaped";

const CORPUS = join(process.env.QUORVALEX_CORPUS ?? join(import.meta.dirname, "../../../shared/corpus"), "expected");

interface Typed { keys: number[]; patches: number[]; cpuMs: number }

/** Runs in the page: puts the caret in a prose line near the middle and starts timing keys and preview patches. */
function installPreviewMeasure(): boolean {
  const content = document.querySelector<HTMLElement>("#editor .cm-content")!;
  const view = (content as unknown as { cmTile: { root: { view: any } } }).cmTile.root.view;
  const doc = view.state.doc;
  let line = doc.lineAt(Math.floor(doc.length / 2));
  // A line of prose outside any fence: begins with a letter, long enough to type in.
  let fenced = false;
  for (let n = 1; n < line.number; n++) if (/^\s*(```|~~~)/.test(doc.line(n).text)) fenced = !fenced;
  while (line.number < doc.lines && (fenced || !/^[A-Za-z][^|]{40,}$/.test(line.text))) {
    if (/^\s*(```|~~~)/.test(line.text)) fenced = !fenced;
    line = doc.line(line.number + 1);
  }
  view.dispatch({ selection: { anchor: line.from + (line.length >> 1) }, scrollIntoView: true });
  view.focus();
  const measure = { keys: [] as number[], patches: [] as number[], lastKey: 0, patchPending: false };
  view.contentDOM.addEventListener("keydown", (event: KeyboardEvent) => {
    const start = event.timeStamp;
    measure.lastKey = start;
    measure.patchPending = true;
    requestAnimationFrame(() => requestAnimationFrame(() => measure.keys.push(performance.now() - start)));
  }, { capture: true });
  new MutationObserver(() => {
    if (!measure.patchPending) return;
    measure.patchPending = false;
    const start = measure.lastKey;
    requestAnimationFrame(() => measure.patches.push(performance.now() - start));
  }).observe(document.getElementById("preview")!, { childList: true, subtree: true, characterData: true });
  (window as unknown as { measure: typeof measure }).measure = measure;
  return true;
}

/** A seeded draw in [0, 1): the same pauses in every run. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/** Types `count` keys in bursts of one to four at 40-110 ms, with pauses of 120-520 ms between bursts, in one input sequence. */
async function typeInBursts(app: App, count: number): Promise<Typed> {
  const draw = random(54);
  const bursts: { key: string; pauseMs: number }[][] = [];
  for (let typed = 0; typed < count;) {
    const burst = Array.from({ length: Math.min(count - typed, 1 + Math.floor(draw() * 4)) }, () => ({ key: "x", pauseMs: 40 + draw() * 70 }));
    // Sometimes the next burst starts as the preview's reply lands, sometimes after it.
    burst.at(-1)!.pauseMs += 120 + draw() * 400;
    bursts.push(burst);
    typed += burst.length;
  }
  const cpuBefore = await mainThreadCpuMs(app);
  // A burst to an input sequence: the page sees no script of the bench's while it types.
  for (const burst of bursts) await app.pressInTurn(burst);
  await waitFor(() => app.execute<boolean>((n: number) => (window as any).measure.keys.length >= n
    && !((window as any).measure.patchPending && document.getElementById("preview")?.hidden === false), count), "the last key and patch", 120_000);
  const cpuMs = await mainThreadCpuMs(app) - cpuBefore;
  const { keys, patches } = await app.execute<Typed>(() => ({ keys: (window as any).measure.keys, patches: (window as any).measure.patches }));
  return { keys, patches, cpuMs };
}

async function typeInProgram(file: string, count: number, split: boolean): Promise<Typed> {
  let portal: FakePortal | undefined;
  const app = await startApp({ beforeLaunch: async (env) => { portal = await startFakePortal(env); } });
  try {
    await portal!.answer([file]);
    await app.click("#open");
    const name = file.split("/").at(-1);
    await waitFor(() => app.execute<boolean>((n: string) => document.getElementById("filename")?.textContent === n, name), "the document", 120_000);
    if (split) {
      await app.click('.modes button[data-mode="split"]');
      await waitFor(() => app.execute<boolean>(() => document.querySelectorAll("#preview .preview-chunk").length > 0
        && document.getElementById("preview-status")?.textContent === ""), "the first preview", 300_000);
    }
    await app.execute(installPreviewMeasure);
    // Warm-up keys, then the measured ones.
    await typeInBursts(app, 10);
    await app.execute(() => { (window as any).measure.keys = []; (window as any).measure.patches = []; });
    return await typeInBursts(app, count);
  } finally {
    await app.stop();
    await portal?.stop();
  }
}

function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
}

async function corpusText(): Promise<string | null> {
  const names = await readdir(CORPUS).catch(() => null);
  if (!names) return null;
  const parts = await Promise.all(names.filter((n) => n.endsWith(".md")).sort().map((n) => readFile(join(CORPUS, n), "utf8")));
  return parts.join("\n\n");
}

export async function main(args: string[]): Promise<void> {
  const count = Number.parseInt(args[0] ?? "60", 10) || 60;
  const folder = await mkdtemp(join(tmpdir(), "quorvalex-bench-preview-typing-"));
  try {
    const manual = manualText(300 * 1024);
    // The manual's screenshots, about 100 KB each, beside it.
    await mkdir(join(folder, "figures"));
    for (const [n, path] of MANUAL_FIGURES.entries()) await writeFile(join(folder, path), noisePng(180, 180, n + 1));
    const documents: { label: string; text: string; split: boolean }[] = [
      { label: "small document (40 paragraphs), Split", text: smallText(), split: true },
      { label: "manual-like document, Source", text: manual, split: false },
      { label: "manual-like document, Split", text: manual, split: true },
    ];
    const corpus = await corpusText();
    if (corpus) documents.push({ label: "corpus expected Markdown joined, Split", text: corpus, split: true });
    else console.log(`(no corpus at ${CORPUS}: its row is left out)`);
    for (const path of args.slice(1)) documents.push({ label: `${path}, Split`, text: await readFile(path, "utf8"), split: true });
    console.log(`Typing in Split view in the program (WebKitGTK under Xvfb), ${count} keys per document in bursts`);
    console.log("| document | size | key p50 | key p90 | longest key | edit to patched preview, median | longest | main-thread CPU per key |");
    console.log("|---|---|---|---|---|---|---|---|");
    for (const [n, { label, text, split }] of documents.entries()) {
      const file = join(folder, `document-${n}.md`);
      await writeFile(file, text);
      const { keys, patches, cpuMs } = await typeInProgram(file, count, split);
      const ms = (v: number) => `${v.toFixed(0)} ms`;
      console.log(`| ${label} | ${(text.length / 1024).toFixed(0)} KB | ${ms(quantile(keys, 0.5))} | ${ms(quantile(keys, 0.9))} | `
        + `${ms(Math.max(...keys))} | ${split ? `${ms(quantile(patches, 0.5))} (${patches.length} patches) | ${ms(Math.max(...patches))}` : "— | —"} | `
        + `${(cpuMs / keys.length).toFixed(1)} ms |`);
    }
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
