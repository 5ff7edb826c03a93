// The recognition engine while the import chooser is open, in the real program: it starts as
// the chooser opens, goes when the pick brings a DOCX, and reads a picture picked while it is
// there; then it stays for the next picture. The Converter's chooser starts it too.
import { readdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { docxPackage } from "../tools/docx-package";
import { rasterisePage, typesetPdfs } from "../tools/rendered-pages";
import type { FakePortal } from "./fake-portal";
import { showWorkspace, waitFor, webProcess, type App } from "./harness";
import { programForFile } from "./program-for-file";
import { writerText } from "./writer-text";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-chooser-engine-" });

/** Threads of the web process that run a worker's script, by thread id. */
async function workerThreads(): Promise<Set<string>> {
  const web = await webProcess(app);
  const threads = new Set<string>();
  for (const thread of await readdir(`/proc/${web}/task`)) {
    const name = await readFile(`/proc/${web}/task/${thread}/comm`, "utf8").catch(() => "");
    if (name.startsWith("WebCore: Worker")) threads.add(thread);
  }
  return threads;
}

/** Opens the Writer's import chooser and waits, with it open, for the worker it starts. */
function openChooser(): Promise<string> {
  return openChooserBy(async () => {
    await app.click("#import");
    if (await app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#unsaved")!.open)) {
      await app.click('#unsaved button[value="discard"]');
    }
  });
}

/** Opens a chooser by `open` and waits, with it open, for the worker it starts. */
async function openChooserBy(open: () => Promise<void>): Promise<string> {
  const before = await workerThreads();
  const asked = (await portal.requests()).length;
  await open();
  await waitFor(async () => (await portal.requests()).length > asked, "the file dialog");
  return waitFor(async () => [...(await workerThreads())].find((thread) => !before.has(thread)), "the recognition worker", 60_000);
}

async function pick(path: string): Promise<void> {
  await portal.answer([path]);
  await waitFor(() => app.execute<boolean>(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled), "the end of the import", 170_000);
}

// Before the Writer's test: the engine that test leaves, having read a picture, stays, and a
// chooser opened after it starts no other.
test("the Converter's chooser starts the engine too, and it goes when a DOCX is picked", async () => {
  const docx = join(files, "agenda.docx");
  await writeFile(docx, docxPackage(`<w:p><w:r><w:t>Agenda</w:t></w:r></w:p>`));
  await showWorkspace(app, "converter");

  const forDocx = await openChooserBy(() => app.click("#batch-files"));
  await portal.answer([docx]);
  await waitFor(() => app.execute<boolean>(() => document.getElementById("batch-source-count")?.textContent === "1 source file selected."), "the source");
  await waitFor(async () => !(await workerThreads()).has(forDocx), "the engine's end");
  await showWorkspace(app, "writer");
}, 240_000);

test("the engine starts while the chooser is open, goes when a DOCX is picked, and reads a picture picked while it is there", async () => {
  const docx = join(files, "minutes.docx");
  await writeFile(docx, docxPackage(`<w:p><w:r><w:t>Minutes of the meeting</w:t></w:r></w:p>`));
  const [pdf] = await typesetPdfs([{ name: "notice", text: "The library closes early on Friday." }], files);
  const png = rasterisePage(pdf!, 150);

  const forDocx = await openChooser();
  await pick(docx);
  expect(await writerText(app)).toBe("Minutes of the meeting");
  await waitFor(async () => !(await workerThreads()).has(forDocx), "the engine's end");

  const forPicture = await openChooser();
  await pick(png);
  expect(await writerText(app)).toBe("The library closes early on Friday.");
  expect((await workerThreads()).has(forPicture)).toBe(true);
}, 240_000);
