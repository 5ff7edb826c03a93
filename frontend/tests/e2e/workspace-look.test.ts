// The three workspaces as a user sees them in the real program, at the smallest window,
// the default one and a large screen, light and dark: screenshots under build/e2e-screenshots/
// and the layout facts they show.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startFakePortal, type FakePortal } from "./fake-portal";
import { showWorkspace, startApp, waitFor, type App } from "./harness";

let app: App;
let portal: FakePortal;
let files = "";

beforeAll(async () => {
  files = await mkdtemp(join(tmpdir(), "quorvalex-look-"));
  app = await startApp({
    screen: [1920, 1200],
    beforeLaunch: async (env) => {
      portal = await startFakePortal(env);
    },
  });
  await waitFor(() => app.execute<boolean>(() => document.body.dataset.workspace === "writer"), "the shell to start");
});
afterAll(async () => {
  await app?.stop();
  await portal?.stop();
  if (files) await rm(files, { recursive: true, force: true });
});

const SIZES: [number, number][] = [
  [960, 640],
  [1240, 820],
  [1920, 1200],
];
const LOOKS = [
  { name: "light", mode: "light", skin: "paper" },
  { name: "dark-harbor", mode: "dark", skin: "harbor" },
];

async function look(mode: string, skin: string): Promise<void> {
  await app.execute(
    (mode: string, skin: string) => {
      document.documentElement.dataset.appearanceMode = mode;
      document.documentElement.dataset.appearanceSkin = skin;
    },
    mode,
    skin,
  );
}

const NAME = "年度计划与季度复盘会议记录 quarterly planning notes with a rather long file name for the sidebar.md";

test("dark Harbor and Ember give the editor, the preview and the buttons colours of their own", async () => {
  await showWorkspace(app, "writer");
  await app.click('[data-mode="split"]');
  const surfaces: Record<string, string[]> = {};
  for (const skin of ["paper", "harbor", "ember"]) {
    await look("dark", skin);
    surfaces[skin] = await app.execute<string[]>(() =>
      ["#editor", "#preview", "#export", ".writer-tools button"].map((css) => getComputedStyle(document.querySelector(css)!).backgroundColor));
  }
  for (const skin of ["harbor", "ember"]) {
    surfaces[skin]!.forEach((colour, index) => expect(colour).not.toBe(surfaces.paper![index]));
  }
  surfaces.harbor!.forEach((colour, index) => expect(colour).not.toBe(surfaces.ember![index]));
  await look("light", "paper");
});

test("a long name shows whole as a tooltip and to screen readers, shortened in the middle on screen", async () => {
  const file = join(files, NAME);
  await writeFile(file, "# Notes\n\n## Second\n");
  await portal.answer([file]);
  await showWorkspace(app, "writer");
  await app.click("#open");
  await waitFor(() => app.execute<boolean>((name: string) => document.getElementById("filename")!.textContent === name, NAME), "the file");
  const shown = await app.execute<{ title: string; text: string; cut: boolean }[]>(() =>
    ["filename", "file"].map((id) => {
      const element = document.getElementById(id)!;
      const start = element.firstElementChild as HTMLElement;
      return { title: element.title, text: element.textContent ?? "", cut: start.scrollWidth > start.clientWidth };
    }));
  expect(shown).toEqual([{ title: NAME, text: NAME, cut: true }, { title: NAME, text: NAME, cut: true }]);
});

test("at 960 × 640 the tools bar and the Find bar keep to one row, Split keeps two writable panes, and the next step is in sight", async () => {
  await app.resize(960, 640);
  await showWorkspace(app, "writer");
  await app.click('[data-mode="split"]');
  await app.click("#find");
  await waitFor(() => app.execute<boolean>(() => document.querySelector(".find-bar-panel") !== null), "the Find bar");
  const writer = await app.execute<Record<string, number | boolean>>(() => {
    const rect = (css: string) => document.querySelector(css)!.getBoundingClientRect();
    return {
      tools: rect(".writer-tools").height < 44,
      find: rect(".find-bar-panel .find-row").height < 44,
      sideBySide: rect("#preview").left > rect("#editor").right && rect("#preview").top === rect("#editor").top,
      editorWidth: rect("#editor").width > 300,
      editorHeight: rect("#editor").height > 250,
    };
  });
  expect(writer).toEqual({ tools: true, find: true, sideBySide: true, editorWidth: true, editorHeight: true });
  await app.press("\uE00C");

  await portal.answer([join(files, NAME)]);
  await showWorkspace(app, "converter");
  await app.click("#batch-files");
  await waitFor(() => app.execute<boolean>(() => document.getElementById("batch-source-count")!.textContent === "1 source file selected."), "the source");
  const inSight = (ids: string[]) => app.execute<boolean[]>((ids: string[]) => ids.map((id) => {
    const box = document.getElementById(id)!.getBoundingClientRect();
    return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
  }), ids);
  expect(await inSight(["batch-folder", "batch-start", "batch-message"])).toEqual([true, true, true]);

  await showWorkspace(app, "publisher");
  await app.execute(() => {
    for (const box of document.querySelectorAll<HTMLInputElement>("#publish-targets input[type=checkbox]")) if (box.checked) box.click();
    (document.getElementById("publish-title") as HTMLInputElement).value = "";
    (document.getElementById("publish-markdown") as HTMLTextAreaElement).value = "";
  });
  await app.click("#publish-demo");
  await waitFor(() => app.execute<boolean>(() =>
    document.getElementById("publish-message")!.textContent === "Example loaded. All three destinations use Simulation: nothing will be sent."), "the example");
  expect(await inSight(["publish-message", "publish-title"])).toEqual([true, true]);
});

test("screenshots of the three workspaces at three sizes, light and dark", async () => {
  await portal.answer([join(files, NAME), join(files, "second.md")]);
  await writeFile(join(files, "second.md"), "two\n");
  await showWorkspace(app, "converter");
  await app.click("#batch-files");
  await waitFor(() => app.execute<boolean>(() => document.getElementById("batch-source-count")!.textContent === "2 source files selected."), "the sources");
  await showWorkspace(app, "writer");
  await app.click('[data-mode="split"]');

  for (const [width, height] of SIZES) {
    await app.resize(width, height);
    for (const { name, mode, skin } of LOOKS) {
      await look(mode, skin);
      for (const workspace of ["writer", "converter", "publisher"] as const) {
        await showWorkspace(app, workspace);
        await app.screenshot(`look-${workspace}-${width}x${height}-${name}`);
      }
    }
  }
  await look("light", "paper");
  expect(await app.execute<number>(() => window.innerWidth)).toBe(1920);
}, 900_000);
