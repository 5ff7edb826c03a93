// Keystroke-to-paint in the real program: the Writer under Xvfb on a private bus, each document opened through
// the file dialog (the fake portal answers it) and typed into with key presses from WebKit's own automation.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startFakePortal, type FakePortal } from "../../frontend/tests/e2e/fake-portal";
import { startApp, waitFor, type App } from "../../frontend/tests/e2e/harness";
import { caretIntoMarks, documentText, documents, installMeasure, keyGroups, places, report, typeKeys, type KeyGroups, type Sample } from "./latency";

/** WebDriver's codes for the keys pressed. */
const keyCodes: Record<string, string> = { Enter: "\uE007", Backspace: "\uE003" };

async function press(app: App, key: string, count: number): Promise<Sample[]> {
  await app.execute(() => { (window as any).bench.samples = []; });
  for (let i = 0; i < count; i++) {
    await app.press(keyCodes[key] ?? key);
    await waitFor(() => app.execute<boolean>((n: number) => (window as any).bench.samples.length > n, i), `key ${i + 1}`, 60_000);
  }
  return app.execute<Sample[]>(() => (window as any).bench.samples);
}

/** Starts the program with the fake file dialog on its bus; `work` gets it, and it stops after. */
async function withProgram(work: (app: App, portal: FakePortal) => Promise<void>): Promise<void> {
  let portal: FakePortal | undefined;
  const app = await startApp({ beforeLaunch: async (env) => { portal = await startFakePortal(env); } });
  try {
    await work(app, portal!);
  } finally {
    await app.stop();
    await portal?.stop();
  }
}

export async function main(args: string[]): Promise<void> {
  const count = Number.parseInt(args[0] ?? "60", 10) || 60;
  const files = await mkdtemp(join(tmpdir(), "quorvalex-bench-editor-"));
  try {
    console.log(`Markdown editor in the program (WebKitGTK under Xvfb): keystroke-to-paint latency, ${count} keystrokes per kind`);
    const rows: { label: string; groups: KeyGroups }[] = [];
    // The floor: the engine's own editing of a plain editable element over the page, no editor at all.
    await withProgram(async (app) => {
      await app.execute(installMeasure, 0.5, true);
      await waitFor(() => app.execute<boolean>(() => performance.now() - (window as any).quiet.lastBusy > 1000), "a quiet page", 120_000);
      const groups = keyGroups();
      await typeKeys((key, n) => press(app, key, n), null, count, groups);
      rows.push({ label: "2 KiB in a plain editable element, no editor", groups });
    });
    for (const { label, kind, bytes, ...options } of documents) {
      if ("bare" in options) continue;
      const groups = keyGroups();
      // A program of its own for each document, as when one opens it after a start.
      for (const [round, place] of places.entries()) {
        await withProgram(async (app, portal) => {
          const file = join(files, `${kind.replace(/ /g, "-")}-${round}.md`);
          await writeFile(file, documentText(kind, bytes));
          await portal.answer([file]);
          await app.click("#open");
          await waitFor(() => app.execute<boolean>((name: string) => document.getElementById("filename")?.textContent === name, file.split("/").at(-1)),
            "the document", 120_000);
          await app.execute(installMeasure, place.at);
          // Let the background parse reach the view, as it has by the time a person starts typing.
          await waitFor(() => app.execute<boolean>(() => performance.now() - (window as any).quiet.lastBusy > 1000), "a quiet page", 120_000);
          await typeKeys((key, n) => press(app, key, n), () => app.execute(caretIntoMarks), count, groups);
        });
      }
      rows.push({ label, groups });
    }
    report(rows);
  } finally {
    await rm(files, { recursive: true, force: true });
  }
}
