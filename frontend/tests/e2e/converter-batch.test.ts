// The Converter on the real program: sources and folders picked through the desktop portal
// (the fake one on the private bus), every output written by the native side, the written
// files judged with the office suite, and Stop in the middle of an output.
import { mkdir, mkdtemp, readdir, readFile, realpath, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { convertWithOffice } from "../tools/office-suite";
import type { FakePortal } from "./fake-portal";
import { showWorkspace, waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;

programForFile(async (started) => {
  ({ app, portal, files } = started);
  await showWorkspace(app, "converter");
}, { scratch: "quorvalex-converter-" });

const UNREADABLE = "Could not read this file. Check its size, format and permissions.";
const textOf = (id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);
const rowLines = () =>
  app.execute<string[]>(() => [...document.querySelectorAll("#batch-list > li")].map((row) => row.textContent ?? ""));

/** The main format and the ticked further formats. */
async function chooseFormats(main: string, more: string[]): Promise<void> {
  await app.execute(
    (main: string, more: string[]) => {
      const select = document.getElementById("batch-format") as HTMLSelectElement;
      select.value = main;
      select.dispatchEvent(new Event("change"));
      for (const box of document.querySelectorAll<HTMLInputElement>("#batch-formats input")) {
        if (box.checked !== more.includes(box.value)) box.click();
      }
    },
    main,
    more,
  );
}

async function pick(sources: string[], folder: string): Promise<void> {
  await portal.answer(sources);
  await app.click("#batch-files");
  await waitFor(async () => (await textOf("batch-source-count")) === `${sources.length} source files selected.`, "the sources");
  await portal.answer([folder]);
  await app.click("#batch-folder");
  await waitFor(async () => (await textOf("batch-start")) === "Convert to folder", "the folder");
}

/** The batch's closing message; a batch that does not end in `limitMs` fails with the rows it left. */
async function runToEnd(limitMs = 240_000): Promise<string> {
  const before = await textOf("batch-message");
  await app.click("#batch-start");
  // Now and then WebDriver's click reaches no handler: the message stays the guidance and every
  // row stays queued. The button is disabled while a batch runs, so a second click cannot start
  // a second batch.
  const started = await waitFor(async () => (await textOf("batch-message")) !== before, "the batch to start", 10_000).catch(() => false);
  if (!started) {
    console.warn("The click on Convert to folder reached no handler; clicking again.");
    await app.click("#batch-start");
  }
  try {
    return await waitFor(async () => {
      const message = await textOf("batch-message");
      return / completed · \d+ failed · \d+ cancelled$/.test(message) ? message : undefined;
    }, "the batch to end", limitMs);
  } catch (failure) {
    const seen = JSON.stringify({ message: await textOf("batch-message"), rows: await rowLines() });
    throw new Error(`${(failure as Error).message}; the Converter shows ${seen}`);
  }
}

test("a batch of Markdown, HTML and text files becomes Markdown, HTML and Word files; an unreadable file fails its own rows", async () => {
  const notes = join(files, "notes.md");
  const page = join(files, "page.html");
  const plain = join(files, "plain.txt");
  await writeFile(notes, "# Notes\n\nSome *text* and 中文.\n");
  await writeFile(page, "<h2>Plan</h2><p>one <b>two</b></p><script>document.title = 'ran'</script>");
  await writeFile(plain, "1. first_step\n");
  const out = join(files, "out");
  await mkdir(out);
  const folder = await realpath(out);

  await chooseFormats("md", ["html", "docx"]);
  await pick([notes, join(files, "missing.md"), page, plain], out);
  expect(await runToEnd()).toBe("9 completed · 3 failed · 0 cancelled");

  const lines = await rowLines();
  expect(lines.filter((line) => line.includes(UNREADABLE))).toHaveLength(3);
  expect(lines.filter((line) => line.startsWith("missing.md"))).toHaveLength(3);
  expect(lines.filter((line) => /^(notes|page|plain)-converted\.(md|html|docx)Converted to (MD|HTML|DOCX) file/.test(line))).toHaveLength(9);
  expect(await app.title()).not.toBe("ran");

  const written = (await readdir(folder)).sort();
  expect(written).toEqual(["md", "html", "docx"].flatMap((ext) => ["notes", "page", "plain"].map((stem) => `${stem}-converted.${ext}`)).sort());
  expect(await readFile(join(folder, "notes-converted.md"), "utf8")).toBe("# Notes\n\nSome *text* and 中文.\n");
  expect(await readFile(join(folder, "page-converted.md"), "utf8")).toBe("## Plan\n\none **two**");
  expect(await readFile(join(folder, "plain-converted.md"), "utf8")).toBe("1\\. first\\_step\n");
  const html = await readFile(join(folder, "page-converted.html"), "utf8");
  expect(html).toMatch(/<h2[^>]*>Plan<\/h2>/);
  expect(html).toContain("<strong>two</strong>");
  expect(html).not.toContain("<script");
  const judged = await mkdtemp(join(files, "judged-"));
  const texts = await convertWithOffice(["notes", "page", "plain"].map((stem) => join(folder, `${stem}-converted.docx`)), "txt:Text", judged);
  const [notesText, pageText, plainText] = await Promise.all(texts.map((path) => readFile(path, "utf8")));
  expect(notesText).toMatch(/Notes[\s\S]*Some text and 中文\./);
  expect(pageText).toMatch(/Plan[\s\S]*one two/);
  expect(plainText).toContain("1. first_step");

  const history = await app.execute<{ path: string; format: string }[]>(() =>
    JSON.parse(localStorage.getItem("quorvalex.export-history.v1") ?? "[]"),
  );
  expect(history.map((record) => record.path).sort()).toEqual(written.map((name) => join(folder, name)).sort());
  expect(history[0]!.path).toBe(join(folder, "plain-converted.docx"));

  const reportPath = join(files, "batch-report.json");
  await portal.answer([reportPath]);
  await app.click("#batch-report");
  await waitFor(async () => (await textOf("batch-message")) === "Report saved.", "the report");
  const report = JSON.parse(await readFile(reportPath, "utf8"));
  expect(Object.keys(report)).toEqual(["version", "createdAt", "mapping", "items"]);
  expect(report.version).toBe(1);
  expect(report.items).toHaveLength(12);
  expect(report.items[0]).toMatchObject({ name: "notes.md", sourceIndex: 0, format: "md", status: "Completed", path: join(folder, "notes-converted.md") });
  expect(report.items[3]).toMatchObject({ name: "missing.md", sourceIndex: 1, status: "Failed", message: UNREADABLE });
  const save = (await portal.requests()).at(-1)!;
  expect(save.method).toBe("SaveFile");
  expect(save.options.current_name).toBe("conversion-report-export.json");

  // The same batch again into the same folder: nothing is overwritten.
  expect(await runToEnd()).toBe("0 completed · 12 failed · 0 cancelled");
  expect((await rowLines()).filter((line) => line.includes("An output with that name already exists. Choose another folder."))).toHaveLength(9);
  expect(await readFile(join(folder, "notes-converted.md"), "utf8")).toBe("# Notes\n\nSome *text* and 中文.\n");
}, 600_000);

test("Stop in the middle of an output leaves only the finished files in the folder", async () => {
  const notes = join(files, "stop.md");
  await writeFile(notes, "# Stop\n\nText.\n");
  const out = join(files, "stopped");
  await mkdir(out);
  await chooseFormats("md", ["txt", "docx", "pdf"]);
  await pick([notes, join(files, "notes.md")], out);
  // Stop as soon as the second output is being written by its worker; the row as it stood
  // then is kept, so a batch that does not end says whether Stop was clicked.
  await app.execute(() => {
    const list = document.getElementById("batch-list")!;
    const observer = new MutationObserver(() => {
      if (list.children[1]?.textContent?.includes("Converting · TXT")) {
        observer.disconnect();
        const stop = document.getElementById("batch-stop") as HTMLButtonElement;
        list.dataset.stoppedAt = `${list.children[1].textContent}${stop.disabled ? " (Stop disabled)" : ""}`;
        stop.click();
      }
    });
    observer.observe(list, { subtree: true, childList: true, characterData: true });
  });
  // Two quick rows and six cancelled ones: well inside the test's own limit, so a hang reports.
  const ended = await runToEnd(60_000).catch(async (failure: Error) => {
    const stoppedAt = await app.execute<string>(() => document.getElementById("batch-list")!.dataset.stoppedAt ?? "never");
    throw new Error(`${failure.message}; Stop clicked at: ${stoppedAt}`);
  });
  expect(ended).toBe("1 completed · 0 failed · 7 cancelled");
  const lines = await rowLines();
  expect(lines[0]).toMatch(/^stop-converted\.mdConverted to MD file/);
  expect(lines[1]).toContain("Cancelled · TXT");
  expect(lines[1]).toContain("Stopped or reached the 3-minute limit.");
  expect(lines.slice(2).every((line) => line.includes("Not converted."))).toBe(true);
  expect(await readdir(await realpath(out))).toEqual(["stop-converted.md"]);
  expect(await readFile(join(out, "stop-converted.md"), "utf8")).toBe("# Stop\n\nText.\n");
});
