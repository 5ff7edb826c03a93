// The Writer's document flow on the real program: files from the command line and a
// second launch, saving in place, the external-change banner, recovery after a forced
// end, and the close question.
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { startFakePortal, type FakePortal } from "./fake-portal";
import { childProcesses, startApp, waitFor, type App } from "./harness";
import { writerText } from "./writer-text";

let files: string;
beforeAll(async () => { files = await mkdtemp(join(tmpdir(), "quorvalex-flow-")); });
afterAll(async () => { await rm(files, { recursive: true, force: true }); });

const editorText = writerText;
const textOf = (app: App, id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);
const shown = (app: App, id: string) => app.execute<boolean>((id: string) => document.getElementById(id)?.hidden === false, id);
const dialogOpen = (app: App) => app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#unsaved")!.open);

/** Types at the end of the editor text, through the editing road the input method uses. */
async function typeAtEnd(app: App, text: string): Promise<void> {
  await app.execute(async (text: string) => {
    const content = document.querySelector<HTMLElement>(".cm-content")!;
    content.focus();
    // The caret goes to the end through the editor's own Ctrl+End, so the editor's state holds
    // it: a caret put into the page's selection can be overwritten as the editor takes the focus.
    content.dispatchEvent(new KeyboardEvent("keydown", { key: "End", code: "End", ctrlKey: true, bubbles: true, cancelable: true }));
    await new Promise((done) => requestAnimationFrame(done));
    const lines = content.querySelectorAll(".cm-line");
    const focusNode = getSelection()?.focusNode ?? null;
    if (!lines[lines.length - 1]?.contains(focusNode)) throw new Error("the caret did not reach the end of the text");
    document.execCommand("insertText", false, text);
  }, text);
  await waitFor(async () => (await editorText(app)).endsWith(text), `"${text}" at the end of the text`);
}

/** Ctrl+S as real key presses, sent to the editor. */
async function pressSave(app: App): Promise<void> {
  await app.type(".cm-content", "\uE009s\uE000");
}

/** Page time (performance.now) from now until the banner `id` is next shown; read with shownAt. */
const watchShown = (app: App, id: string) =>
  app.execute<number>((id: string) => {
    const banner = document.getElementById(id)!;
    const page = window as unknown as { shownAt?: number };
    page.shownAt = undefined;
    new MutationObserver((_, observer) => {
      if (banner.hidden) return;
      page.shownAt = performance.now();
      observer.disconnect();
    }).observe(banner, { attributes: true, attributeFilter: ["hidden"] });
    return performance.now();
  }, id);
const shownAt = (app: App) => app.execute<number | null>(() => (window as unknown as { shownAt?: number }).shownAt ?? null);

/** The draft records in the page's recovery database. */
const storedDrafts = (app: App) =>
  app.execute<{ name: string; text: string }[]>(
    () =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open("quorvalex-recovery-v1", 2);
        // Never the one to create the database: that is the page's own first open.
        request.onupgradeneeded = () => request.transaction!.abort();
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const database = request.result;
          const all = database.transaction("drafts", "readonly").objectStore("drafts").getAll();
          all.onsuccess = () => { database.close(); resolve(all.result); };
          all.onerror = () => { database.close(); reject(all.error); };
        };
      }),
  );

/** Whether the process `pid` still runs; a helper left behind by a killed program may stay a
 * zombie that nobody reaps, and counts as ended. */
async function running(pid: number): Promise<boolean> {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => "");
  return stat !== "" && stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
}

describe("one running program", () => {
  let app: App;
  let portal: FakePortal;
  let notes: string;

  beforeAll(async () => {
    notes = join(files, "notes.md");
    await writeFile(notes, "# Notes\nfirst line\n");
    app = await startApp({
      args: [notes],
      beforeLaunch: async (env) => { portal = await startFakePortal(env); },
    });
  });
  afterAll(async () => {
    await app?.stop();
    await portal?.stop();
  });

  test("a file named on the command line opens in the Writer", async () => {
    await waitFor(async () => (await textOf(app, "filename")) === "notes.md", "notes.md to open");
    expect(await editorText(app)).toBe("# Notes\nfirst line\n");
    expect(await textOf(app, "status")).toBe("Saved on your device");
  });

  test("Mod-S saves the file in place without a dialog", async () => {
    await typeAtEnd(app, "added");
    await waitFor(async () => (await textOf(app, "status")) === "Unsaved changes", "the edit to show");
    await pressSave(app);
    await waitFor(async () => (await readFile(notes, "utf8")) === "# Notes\nfirst line\nadded", "the save");
    await waitFor(async () => (await textOf(app, "status")) === "Saved on your device", "the saved status");
    expect(await portal.requests()).toEqual([]);
  });

  test("a rewrite from outside shows the banner within 3 seconds; Reload of a clean document asks nothing", async () => {
    const started = await watchShown(app, "external");
    await writeFile(notes, "# Notes\nrewritten elsewhere\n");
    await waitFor(() => shown(app, "external"), "the external-change banner");
    // Timed in the page: the check runs every 3 seconds; the rest is one call to the native
    // side, which a busy machine may hold back for a moment.
    expect((await shownAt(app))! - started).toBeLessThan(3000 + 750);
    await app.click("#reload");
    await waitFor(async () => (await editorText(app)) === "# Notes\nrewritten elsewhere\n", "the reload");
    expect(await dialogOpen(app)).toBe(false);
    expect(await shown(app, "external")).toBe(false);
  });

  test("a second launch with another file raises the window and, after the unsaved-changes question, opens it", async () => {
    const other = join(files, "other.md");
    await writeFile(other, "other text");
    await typeAtEnd(app, "unsaved");
    // Withdrawn, as a window manager does for a minimised window; the focus goes with it.
    const [main] = await app.windows();
    await app.hideWindow(main!.id);
    await waitFor(async () => (await app.windows()).length === 0, "the window to be withdrawn");
    expect(await app.focusedWindow()).toBe("none");

    const second = app.spawn([other]);
    expect((await second.exited).code).toBe(0);
    await waitFor(async () => (await app.windows()).some((window) => window.id === main!.id), "the window to be shown again");
    await waitFor(async () => (await app.focusedWindow()) === main!.id, "the window to take the focus");
    await waitFor(() => dialogOpen(app), "the unsaved-changes question");
    await app.click('#unsaved button[value="discard"]');
    await waitFor(async () => (await textOf(app, "filename")) === "other.md", "other.md to open");
    expect(await editorText(app)).toBe("other text");
    expect(await app.windows()).toEqual([main]);
  });

  test("closing with unsaved changes asks first; Cancel keeps the window, Discard ends the program", async () => {
    await typeAtEnd(app, "!");
    const [main] = await app.windows();
    await app.requestClose(main!.id);
    await waitFor(() => dialogOpen(app), "the close question");
    await app.click('#unsaved button[value="cancel"]');
    await new Promise((done) => setTimeout(done, 500));
    expect(await app.exitStatus()).toBeNull();
    expect(await editorText(app)).toBe("other text!");

    await app.requestClose(main!.id);
    await waitFor(() => dialogOpen(app), "the close question again");
    await app.click('#unsaved button[value="discard"]');
    expect(await waitFor(() => app.exitStatus().then((status) => status ?? undefined), "the program to end")).toBe(0);
  });
});

describe("after a forced end", () => {
  test("the next start offers the draft, and Restore brings the text back unsaved", async () => {
    const first = await startApp();
    let second: App | undefined;
    const kept = await mkdtemp(join(tmpdir(), "quorvalex-storage-"));
    try {
      await typeAtEnd(first, "rescue me");
      // The idle checkpoint comes 800 ms after the last key; the kill waits for it to be stored.
      await waitFor(async () => (await storedDrafts(first)).some((draft) => draft.text.endsWith("rescue me")), "the draft to be stored");
      const pid = await first.pid();
      const helpers = (await childProcesses(pid)).map((child) => child.pid);
      process.kill(pid, "SIGKILL");
      // The web and network processes end once their program is gone; the storage is copied after.
      await waitFor(
        async () => !(await Promise.all([pid, ...helpers].map(running))).includes(true),
        "the program and its helpers to end",
      );
      for (const dir of [".local/share", ".cache"]) await cp(join(first.home, dir), join(kept, dir), { recursive: true });

      second = await startApp({
        beforeLaunch: async (env) => {
          for (const dir of [".local/share", ".cache"]) await cp(join(kept, dir), join(env.HOME!, dir), { recursive: true });
        },
      });
      await waitFor(() => shown(second!, "recovery"), "the recovery banner");
      expect(await textOf(second, "recovery-details")).toMatch(/^Untitled\.md · /);
      await second.click("#recover-draft");
      await waitFor(async () => (await textOf(second!, "filename")) === "Untitled-recovered.md", "the restored draft");
      expect(await editorText(second)).toMatch(/rescue me$/);
      expect(await textOf(second, "status")).toBe("Unsaved changes");
    } finally {
      await second?.stop();
      await first.stop();
      await rm(kept, { recursive: true, force: true });
    }
  });
});
