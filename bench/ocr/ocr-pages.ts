// Text recognition against native Tesseract with the same Debian models on one thread:
// - the public scans of ../shared/corpus/scans/ imported as the Writer imports them (the
//   default English and Chinese models): word recall against the expected text and against
//   native Tesseract's reading (of each page rasterised at 300 dpi), and the time of each;
// - one recognition of a 150 dpi English page split into its steps (engine files and the
//   engine's start, once a session; the picture and its recognition), in headless Chromium;
// - with "program", the same 150 dpi page imported through the real program (WebKitGTK
//   under Xvfb) beside native Tesseract in the same run, and a session's first import once
//   more with the file chooser left open a while, as a person picking the file leaves it.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startHarness } from "../../frontend/tests/browser/harness";
import { waitFor } from "../../frontend/tests/e2e/harness";
import { importThroughWriter } from "../../frontend/tests/e2e/writer-import-run";
import { typesetPdfs, rasterisePage } from "../../frontend/tests/tools/rendered-pages";
import { ENGLISH_PAGE } from "../../frontend/tests/tools/ocr-sample-texts";
import { wordRecall } from "../../frontend/tests/tools/word-recall";
import { median } from "../export/bench-document";
import { busyMs, watchBusy, withProgram } from "../import/program";
import { programCpuMs } from "../web-process";

// Beside the repository, or beside the folder of work trees that holds it.
const CORPUS = [join(import.meta.dirname, "../../../shared/corpus"), join(import.meta.dirname, "../../../../shared/corpus")].find((folder) => existsSync(folder)) ?? join(import.meta.dirname, "../../../shared/corpus");
const LANGUAGE = "eng+chi_sim";

/** Native Tesseract on one thread, as the page's engine runs: its text, milliseconds and CPU milliseconds. */
function native(path: string, language: string): { text: string; ms: number; cpuMs: number } {
  const start = performance.now();
  // GNU time writes the CPU seconds, user and system, on the last line of the error output.
  const run = spawnSync("/usr/bin/time", ["-f", "%U %S", "tesseract", path, "stdout", "-l", language, "--oem", "1", "--psm", "3"], {
    env: { ...process.env, OMP_THREAD_LIMIT: "1" },
  });
  const ms = performance.now() - start;
  if (run.status !== 0) throw new Error(`tesseract failed on ${path}: ${run.stderr}`);
  const [user, system] = run.stderr.toString().trimEnd().split("\n").at(-1)!.split(" ").map(Number);
  return { text: run.stdout.toString(), ms, cpuMs: (user! + system!) * 1000 };
}

/** Native Tesseract's reading of every page of a PDF rasterised at 300 dpi, or of a picture. */
function nativeReading(path: string, folder: string): { text: string; ms: number } {
  if (!path.endsWith(".pdf")) return native(path, LANGUAGE);
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [path]).toString())![1]);
  const readings = Array.from({ length: pages }, (_, index) => {
    const prefix = join(folder, `native-${index + 1}`);
    execFileSync("pdftoppm", ["-r", "300", "-gray", "-png", "-f", String(index + 1), "-l", String(index + 1), "-singlefile", path, prefix]);
    return native(`${prefix}.png`, LANGUAGE);
  });
  return { text: readings.map((reading) => reading.text).join("\n"), ms: readings.reduce((sum, reading) => sum + reading.ms, 0) };
}

const percent = (value: number) => `${(value * 100).toFixed(1)}%`;

async function corpusRows(folder: string): Promise<void> {
  const scans = join(CORPUS, "scans");
  if (!existsSync(scans)) {
    console.log(`corpus: ${scans} is not there; skipped`);
    return;
  }
  const harness = await startHarness();
  try {
    const page = await harness.open();
    console.log(`corpus scans (${LANGUAGE}): recall of ours and of native Tesseract against the expected text, ours against native's; time of ours (one import, engine included) and of native (300 dpi, one thread)`);
    for (const name of readdirSync(scans).sort()) {
      const bytes = readFileSync(join(scans, name));
      const outcome = await page.evaluate(
        async ({ bytes, name, language }) => {
          const { importSource } = await load("/src/import/import.ts");
          const kind = name.endsWith(".pdf") ? "pdf" : "image";
          const start = performance.now();
          try {
            const markdown: string = await importSource({ name, kind, text: null, bytes: Uint8Array.from(bytes), error: null }, { language });
            return { markdown, ms: performance.now() - start };
          } catch (failure) {
            return { markdown: `failed: ${(failure as Error).message}`, ms: performance.now() - start };
          }
        },
        { bytes: [...bytes], name, language: LANGUAGE },
      );
      const ours = outcome.markdown.replace(/^### Source page \d+$/gmu, "").replace(/\\(.)/gu, "$1");
      const theirs = nativeReading(join(scans, name), folder);
      const expectedPath = join(CORPUS, "expected", `${name}.md`);
      const expected = existsSync(expectedPath) ? readFileSync(expectedPath, "utf8") : "";
      const againstExpected = expected ? `ours ${percent(wordRecall(ours, expected))}, native ${percent(wordRecall(theirs.text, expected))}` : "no expected text";
      console.log(
        `  ${name}: ${againstExpected}; ours against native ${percent(wordRecall(ours, theirs.text))};` +
          ` ${(outcome.ms / 1000).toFixed(2)} s, native ${(theirs.ms / 1000).toFixed(2)} s`,
      );
    }
  } finally {
    await harness.close();
  }
}

/** One recognition of `png` in Chromium, step by step. */
async function splitRow(png: string, runs: number): Promise<void> {
  const harness = await startHarness();
  try {
    const page = await harness.open();
    const split = await page.evaluate(
      async ({ bytes, language, runs }) => {
        const { engineFiles } = await load("/src/import/ocr/ocr-engine-files.ts");
        const { recognizeText } = await load("/src/import/ocr/text-recognition.ts");
        const { recognitionPicture } = await load("/src/import/image-text.ts");
        const source = Uint8Array.from(bytes);
        let start = performance.now();
        await engineFiles(language);
        const files = performance.now() - start;
        // The worker's start and engine set-up: a first picture of one white pixel row.
        const blank = { pixels: new Uint8Array(64).fill(255), width: 64, height: 1, channels: 1, dpi: 0 };
        start = performance.now();
        await recognizeText(blank, { language }).catch(() => "");
        const engine = performance.now() - start;
        const renders: number[] = [];
        const readings: number[] = [];
        for (let run = 0; run < runs; run++) {
          start = performance.now();
          const picture = await recognitionPicture(source);
          renders.push(performance.now() - start);
          start = performance.now();
          await recognizeText(picture, { language });
          readings.push(performance.now() - start);
        }
        return { files, engine, renders, readings };
      },
      { bytes: [...readFileSync(png)], language: LANGUAGE, runs },
    );
    const nativeMs = median(Array.from({ length: runs }, () => native(png, LANGUAGE).ms));
    const ms = (value: number) => `${value.toFixed(0)} ms`;
    console.log(`one recognition of a 150 dpi A4 page (${LANGUAGE}) in headless Chromium, median of ${runs}:`);
    console.log(`  once a session: engine files (fetch, compile, unpack) ${ms(split.files)}, worker start and engine set-up ${ms(split.engine)}`);
    console.log(`  each picture: picture ${ms(median(split.renders))}, recognition ${ms(median(split.readings))}`);
    const total = median(split.renders) + median(split.readings);
    console.log(`  a picture in all ${ms(total)}; native Tesseract on one thread ${ms(nativeMs)} (ratio ${(total / nativeMs).toFixed(2)})`);
  } finally {
    await harness.close();
  }
}

/** The 150 dpi page imported through the real program's Writer, beside native Tesseract. */
async function programRow(png: string, runs: number): Promise<void> {
  const imports = await withProgram(async (app, portal) => {
    await waitFor(() => app.execute<boolean>(() => document.querySelector("#unsaved") !== null), "the Writer");
    const result: { ms: number; cpuMs: number }[] = [];
    for (let run = 0; run < runs + 1; run++) {
      await watchBusy(app);
      const cpuBefore = await programCpuMs(app);
      const outcome = await importThroughWriter(app, portal, png, 600_000);
      if ("error" in outcome) throw new Error(outcome.error);
      result.push({ ms: await busyMs(app), cpuMs: (await programCpuMs(app)) - cpuBefore });
    }
    return result;
  });
  const natives = Array.from({ length: runs }, () => native(png, LANGUAGE));
  const nativeMs = median(natives.map((run) => run.ms));
  const nativeCpuMs = median(natives.map((run) => run.cpuMs));
  const [first, ...later] = imports;
  const laterMs = median(later.map((run) => run.ms));
  const laterCpuMs = median(later.map((run) => run.cpuMs));
  const s = (ms: number) => `${(ms / 1000).toFixed(2)} s`;
  const ratio = (ours: number, theirs: number) => (ours / theirs).toFixed(2);
  console.log(`Import to Markdown of a 150 dpi A4 page in the program (WebKitGTK under Xvfb, ${LANGUAGE}), against native Tesseract on one thread:`);
  console.log(`  wall time: first import of the session ${s(first!.ms)}, later ones ${s(laterMs)} (median of ${runs}); native ${s(nativeMs)} (ratio ${ratio(first!.ms, nativeMs)} first, ${ratio(laterMs, nativeMs)} later)`);
  // Under load the wall time measures the machine; the CPU time (the program's processes, all threads) measures the work.
  const afterChooser = await firstImportAfterChooser(png);
  console.log(`  first import of a session with the chooser open ${s(CHOOSER_OPEN_MS)}: ${s(afterChooser)} from the pick (ratio ${ratio(afterChooser, nativeMs)})`);
  console.log(`  CPU time: first import ${s(first!.cpuMs)}, later ones ${s(laterCpuMs)}; native ${s(nativeCpuMs)} (ratio ${ratio(first!.cpuMs, nativeCpuMs)} first, ${ratio(laterCpuMs, nativeCpuMs)} later)`);
}

/** A person's time in the file chooser, which the recognition engine uses to set itself up. */
const CHOOSER_OPEN_MS = 1500;

/** A session's first import of `png`, picked after the chooser was open `CHOOSER_OPEN_MS`: ms from the pick to the import's end. */
async function firstImportAfterChooser(png: string): Promise<number> {
  return withProgram(async (app, portal) => {
    await waitFor(() => app.execute<boolean>(() => document.querySelector("#unsaved") !== null), "the Writer");
    await watchBusy(app);
    await app.click("#import");
    await waitFor(async () => (await portal.requests()).length > 0, "the file dialog");
    await new Promise((wait) => setTimeout(wait, CHOOSER_OPEN_MS));
    const pickedAt = await app.execute<number>(() => performance.now());
    await portal.answer([png]);
    await waitFor(() => app.execute<boolean>(() => (window as unknown as { busyTimes: { end?: number } }).busyTimes.end !== undefined), "the end of the import", 600_000);
    return (await app.execute<number>(() => (window as unknown as { busyTimes: { end: number } }).busyTimes.end)) - pickedAt;
  });
}

export async function main(argv: string[]): Promise<void> {
  const mode = argv[0] === "program" || argv[0] === "corpus" ? argv.shift() : undefined;
  const runs = Number(argv[0] ?? 3) || 3;
  const folder = mkdtempSync(join(tmpdir(), "quorvalex-bench-ocr-"));
  try {
    console.log(`${execFileSync("nproc").toString().trim()} cores, load ${execFileSync("cat", ["/proc/loadavg"]).toString().split(" ").slice(0, 3).join(" ")}`);
    if (mode !== "corpus") {
      const [english] = await typesetPdfs([ENGLISH_PAGE], folder);
      const png = rasterisePage(english!, 150);
      if (mode === "program") return await programRow(png, runs);
      await splitRow(png, runs);
    }
    await corpusRows(folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
