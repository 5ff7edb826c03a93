// The Writer on Markdown shapes that real files contain, in the real program: each opened through
// the file dialog in a fresh program, then a key typed at its end, with the page probed every 250 ms
// throughout. Prints the longest wait for the page during the open and after the key, and the web
// process's main-thread CPU time for each, beside an ordinary document as the yardstick.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakePortal, type FakePortal } from "../../frontend/tests/e2e/fake-portal";
import { startApp, waitFor, type App } from "../../frontend/tests/e2e/harness";
import { hostileMarkdown, type HostileMarkdown } from "../../frontend/tests/tools/hostile-markdown";
import { mainThreadCpuMs } from "../web-process";

const PROBE_MS = 250;
/** How long the page must answer promptly before a stage counts as done. */
const QUIET_MS = 2_000;

/**
 * Probes the page every 250 ms while `work` runs and until it has answered promptly for a while; answers the
 * longest wait and the web process's main-thread CPU time meanwhile, both in ms.
 */
async function longestWait(app: App, work: () => Promise<void>): Promise<{ longest: number; cpu: number }> {
  const cpuBefore = await mainThreadCpuMs(app);
  let longest = 0;
  let done = false;
  let quietSince = 0;
  const probing = (async () => {
    for (;;) {
      const start = performance.now();
      // A page that does not answer within the driver's limit is still waited for.
      await app.execute(() => 0).catch(() => undefined);
      const wait = performance.now() - start;
      longest = Math.max(longest, wait);
      if (wait > PROBE_MS) quietSince = performance.now();
      if (done && performance.now() - quietSince > QUIET_MS) return;
      await new Promise((resolve) => setTimeout(resolve, PROBE_MS));
    }
  })();
  await work();
  done = true;
  quietSince = performance.now();
  await probing;
  return { longest, cpu: await mainThreadCpuMs(app) - cpuBefore };
}

const textOf = (app: App, id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);

async function measure(folder: string, { name, text }: Pick<HostileMarkdown, "name" | "text">): Promise<string> {
  let portal: FakePortal | undefined;
  const app = await startApp({ beforeLaunch: async (env) => { portal = await startFakePortal(env); } });
  try {
    const file = join(folder, name);
    await writeFile(file, text);
    await portal!.answer([file]);
    const opened = await longestWait(app, async () => {
      await app.click("#open");
      await waitFor(async () => (await textOf(app, "filename")) === name, "the document", 600_000);
    });
    const typed = await longestWait(app, async () => {
      await app.execute(() => {
        const content = document.querySelector<HTMLElement>("#editor .cm-content")!;
        content.focus();
        content.dispatchEvent(new KeyboardEvent("keydown", { key: "End", code: "End", ctrlKey: true, bubbles: true, cancelable: true }));
      });
      await app.press("z");
      await waitFor(async () => (await textOf(app, "status")) === "Unsaved changes", "the key", 600_000);
    });
    const seconds = (ms: number) => (ms / 1000).toFixed(2);
    return `open ${seconds(opened.longest)} s (main thread ${seconds(opened.cpu)} s), key ${seconds(typed.longest)} s (main thread ${seconds(typed.cpu)} s)`;
  } finally {
    await app.stop();
    await portal?.stop();
  }
}

export async function main(args: string[]): Promise<void> {
  const only = args[0] ?? "";
  const folder = await mkdtemp(join(tmpdir(), "quorvalex-bench-shapes-"));
  try {
    console.log("Markdown shapes in the program (WebKitGTK under Xvfb): longest wait for the page, probed every 250 ms, while opening and after a key at the end, with the web process's main-thread CPU time meanwhile (it includes the quiet 2 s after each)");
    const yardstick = Array.from({ length: 200 }, (_, k) => `## Section ${k}\n\nSome *text* with a [link](https://example.org) and \`code\`.\n`).join("\n");
    console.log(`  yardstick: 200 short sections: ${await measure(folder, { name: "yardstick.md", text: yardstick })}`);
    for (const shape of hostileMarkdown().filter((s) => s.shape.includes(only))) {
      console.log(`  ${shape.shape} (${shape.text.length.toLocaleString("en")} characters): ${await measure(folder, shape)}`);
    }
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
