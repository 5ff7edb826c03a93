// Import to Markdown in the real program under Xvfb, one fresh program per file: the time
// from the click to the import's end (the Writer's buttons disabled, then enabled again) and
// the web process's peak resident memory (VmHWM), beside an ordinary DOCX as the yardstick.
// Then one program imports a text PDF, a scanned page and a damaged PDF again and again, to
// show what a long session keeps.
import { readFile, rm, writeFile, mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakePortal, type FakePortal } from "../../frontend/tests/e2e/fake-portal";
import { startApp, waitFor, webProcess, type App } from "../../frontend/tests/e2e/harness";
import { memoryKiB } from "../web-process";
import { importThroughWriter, type WriterImportOutcome } from "../../frontend/tests/e2e/writer-import-run";
import { hostileFiles, type HostileFile } from "../../frontend/tests/tools/hostile-files";
import { flateStream, onePagePdf, pdfString } from "../../frontend/tests/tools/pdf-bytes";

/** Records, in the page, when the Writer's buttons go disabled and when they come back (`busyTimes`). */
export function watchBusy(app: App): Promise<void> {
  return app.execute(() => {
    const save = document.querySelector<HTMLButtonElement>("#save")!;
    const times: { start?: number; end?: number } = {};
    (window as unknown as { busyTimes: typeof times }).busyTimes = times;
    new MutationObserver(() => {
      if (save.disabled) times.start ??= performance.now();
      else if (times.start !== undefined) times.end ??= performance.now();
    }).observe(save, { attributes: true, attributeFilter: ["disabled"] });
  });
}

/** Milliseconds from the buttons' going disabled to their coming back, as `watchBusy` saw them. */
export async function busyMs(app: App): Promise<number> {
  const times = await app.execute<{ start: number; end: number }>(() => (window as unknown as { busyTimes: { start: number; end: number } }).busyTimes);
  return times.end - times.start;
}

export async function withProgram<T>(work: (app: App, portal: FakePortal) => Promise<T>): Promise<T> {
  let portal: FakePortal | undefined;
  const app = await startApp({ beforeLaunch: async (env) => { portal = await startFakePortal(env); } });
  try {
    return await work(app, portal!);
  } finally {
    await app.stop();
    await portal?.stop();
  }
}

function describe(outcome: WriterImportOutcome, file?: HostileFile): string {
  const text = "error" in outcome ? `"${outcome.error}"` : `${outcome.markdown.length.toLocaleString("en")} characters of Markdown`;
  if (!file) return text;
  const expected = "error" in file.expected ? file.expected.error === ("error" in outcome ? outcome.error : "") : "markdown" in outcome && outcome.markdown === file.expected.markdown;
  return `${text}${expected ? "" : " (NOT the expected outcome)"}`;
}

async function oneImport(folder: string, name: string, bytes: Uint8Array, file?: HostileFile): Promise<string> {
  return withProgram(async (app, portal) => {
    const web = await webProcess(app);
    const start = await memoryKiB(web);
    const path = join(folder, name);
    await writeFile(path, bytes);
    await watchBusy(app);
    const outcome = await importThroughWriter(app, portal, path, 600_000);
    const ms = await busyMs(app);
    const memory = await memoryKiB(web);
    return `${(ms / 1000).toFixed(2)} s, web process ${Math.round(start.now / 1024)} MB at start, peak ${Math.round(memory.peak / 1024)} MB; ${describe(outcome, file)}`;
  });
}

const SETTLE_MS = 30_000;

/** `count` imports of `bytes` in one program, the web process's memory after the first, every `every` imports and once it has settled. */
async function session(folder: string, name: string, bytes: Uint8Array, count: number, every: number): Promise<string> {
  return withProgram(async (app, portal) => {
    const web = await webProcess(app);
    const path = join(folder, name);
    await writeFile(path, bytes);
    const readings = [`start ${Math.round((await memoryKiB(web)).now / 1024)} MB`];
    for (let k = 1; k <= count; k++) {
      await importThroughWriter(app, portal, path, 600_000);
      if (k === 1 || k % every === 0) readings.push(`after ${k}: ${Math.round((await memoryKiB(web)).now / 1024)} MB`);
    }
    // Freed memory goes back to the system a while after the work, not at once.
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    readings.push(`${SETTLE_MS / 1000} s later: ${Math.round((await memoryKiB(web)).now / 1024)} MB`);
    return readings.join(", ");
  });
}

export async function main(args: string[]): Promise<void> {
  const sessionImports = Number(args[0] ?? 48);
  const folder = await mkdtemp(join(tmpdir(), "quorvalex-bench-import-"));
  try {
    console.log("Import to Markdown in the program (WebKitGTK under Xvfb), one fresh program per file");
    const yardstick = await readFile(new URL("../../frontend/tests/fixtures/office/structure.docx", import.meta.url));
    console.log(`  yardstick: an ordinary DOCX (${yardstick.length.toLocaleString("en")} bytes): ${await oneImport(folder, "structure.docx", yardstick)}`);
    for (const file of hostileFiles()) {
      console.log(`  ${file.shape} (${file.bytes.length.toLocaleString("en")} bytes): ${await oneImport(folder, file.name, file.bytes, file)}`);
    }
    const textPdf = onePagePdf(`BT /F1 12 Tf 72 780 Td ${pdfString("A page of text read again and again in one window.")} Tj ET`);
    console.log(`  ${sessionImports} imports of a one-page text PDF in one program: ${await session(folder, "text.pdf", textPdf, sessionImports, 16)}`);
    // A picture on a page of text is cut from a rendering of the page as a figure.
    const picture = flateStream(Buffer.alloc(400 * 400, 0x80), "/Type /XObject /Subtype /Image /Width 400 /Height 400 /ColorSpace /DeviceGray /BitsPerComponent 8");
    const figurePdf = onePagePdf(`q 200 0 0 200 100 400 cm /Im1 Do Q BT /F1 12 Tf 72 780 Td ${pdfString("A page of text beside a picture.")} Tj ET`, [picture]);
    console.log(`  ${sessionImports} imports of a one-page PDF with a figure in one program: ${await session(folder, "figure.pdf", figurePdf, sessionImports, 16)}`);
    // A page without text goes to text recognition: one engine, kept between the imports.
    const blankScan = onePagePdf("0.9 g 0 0 595 842 re f");
    console.log(`  ${sessionImports / 4} imports of a blank scanned page in one program: ${await session(folder, "scan.pdf", blankScan, sessionImports / 4, 4)}`);
    // A file the library cannot open fails after its worker has started.
    const damaged = new TextEncoder().encode("%PDF-1.7\n1 0 obj garbage\n%%EOF\n");
    console.log(`  ${sessionImports / 4} imports of a damaged PDF in one program: ${await session(folder, "damaged.pdf", damaged, sessionImports / 4, 4)}`);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
