// Export in the real program under Xvfb, one fresh program per document: the time from the
// click on "Export copy" to the run's end, the web process's CPU time over it (what a loaded
// machine stretches least), its peak resident memory (VmHWM) and what it holds after, for the
// large documents within the 1 MiB text budget and a short report beside them as the yardstick,
// which is exported twice: the first export of a session, then another.
import { rm, writeFile, mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakePortal, type FakePortal } from "../../frontend/tests/e2e/fake-portal";
import { startApp, waitFor, webProcess, type App } from "../../frontend/tests/e2e/harness";
import { cpuMs, memoryKiB } from "../web-process";

const LIMIT_MS = 600_000;

interface Case {
  name: string;
  text: () => string;
  format: "pdf" | "images";
  /** Exported a second time in the same program, as a user exporting again would. */
  again?: boolean;
}

const repeat = (count: number, line: (n: number) => string) => Array.from({ length: count }, (_, i) => line(i + 1)).join("");

export const CASES: Case[] = [
  { name: "a short report", format: "pdf", again: true, text: () => "# Report\n\nA short report with $E = mc^2$ in it.\n\n- one\n- two\n" },
  { name: "50,000 headings as PNG pages", format: "images", text: () => repeat(50_000, (n) => `# H${n}\n\n`) },
  { name: "50,000 headings as PDF", format: "pdf", text: () => repeat(50_000, (n) => `# H${n}\n\n`) },
  { name: "a 60,000-row table as PDF", format: "pdf", text: () => "| a | b |\n| - | - |\n" + repeat(60_000, (n) => `| ${n} | x |\n`) },
  { name: "20,000 inline formulas as PDF", format: "pdf", text: () => repeat(20_000, (n) => `Energy $E = mc^${n % 10}$ here.\n\n`) },
];

/** One click on "Export copy" in the open dialog, and what it cost. */
async function exportOnce(app: App, portal: FakePortal, web: number, folder: string, format: Case["format"]): Promise<string> {
  const saved = join(folder, `large-${Date.now()}.${format === "images" ? "zip" : "pdf"}`);
  await portal.answer([saved]);
  const cpuBefore = await cpuMs(web);
  await app.execute((format: string) => {
    const select = document.getElementById("export-format") as HTMLSelectElement;
    select.value = format;
    select.dispatchEvent(new Event("change"));
    const times: { start: number; end?: number } = { start: performance.now() };
    (window as unknown as { exportTimes: typeof times }).exportTimes = times;
    const button = document.getElementById("export-start") as HTMLButtonElement;
    new MutationObserver(() => {
      if (!button.disabled) times.end ??= performance.now();
    }).observe(button, { attributes: true, attributeFilter: ["disabled"] });
    button.click();
  }, format);
  const times = await waitFor(
    () => app.execute<{ start: number; end?: number }>(() => (window as unknown as { exportTimes: { start: number; end?: number } }).exportTimes).then((t) => t.end !== undefined && t),
    "the export to end",
    LIMIT_MS,
  );
  const message = await app.execute<string>(() => document.getElementById("export-message")!.textContent ?? "");
  const memory = await memoryKiB(web);
  const cpu = ((await cpuMs(web)) - cpuBefore) / 1000;
  const seconds = ((times.end! - times.start) / 1000).toFixed(1);
  return `${seconds} s (web process CPU ${cpu.toFixed(1)} s), peak ${Math.round(memory.peak / 1024)} MB, ${Math.round(memory.now / 1024)} MB after; "${message.split("\n")[0]}"`;
}

async function exports(folder: string, sample: Case): Promise<string> {
  let portal: FakePortal | undefined;
  const app = await startApp({ beforeLaunch: async (env) => { portal = await startFakePortal(env); } });
  try {
    const web = await webProcess(app);
    const start = await memoryKiB(web);
    const doc = join(folder, "large.md");
    const text = sample.text();
    await writeFile(doc, text);
    await portal!.answer([doc]);
    await app.click("#open");
    await waitFor(() => app.execute<boolean>(() => document.getElementById("filename")?.textContent === "large.md"), "the document", 60_000);
    await app.click("#export");
    const first = await exportOnce(app, portal!, web, folder, sample.format);
    const again = sample.again ? `; again in the same program: ${await exportOnce(app, portal!, web, folder, sample.format)}` : "";
    return `${(text.length / 1024).toFixed(0)} KiB, web process ${Math.round(start.now / 1024)} MB at start: ${first}${again}`;
  } finally {
    await app.stop();
    await portal?.stop();
  }
}

export async function main(args: string[]): Promise<void> {
  const only = args[0];
  const folder = await mkdtemp(join(tmpdir(), "quorvalex-bench-export-"));
  try {
    console.log("Export in the program (WebKitGTK under Xvfb), one fresh program per document");
    for (const sample of CASES) {
      if (only && !sample.name.includes(only)) continue;
      console.log(`  ${sample.name}: ${await exports(folder, sample)}`);
    }
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
