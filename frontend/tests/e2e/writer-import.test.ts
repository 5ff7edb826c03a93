// Import to Markdown on the real program: the picker answers through the desktop
// portal (the fake one on the private bus).
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startFakePortal, type FakePortal } from "./fake-portal";
import { startApp, waitFor, type App } from "./harness";

let app: App;
let portal: FakePortal;
let files: string;

beforeAll(async () => {
  files = await mkdtemp(join(tmpdir(), "quorvalex-import-"));
  app = await startApp({
    beforeLaunch: async (env) => {
      portal = await startFakePortal(env);
    },
  });
});
afterAll(async () => {
  await app?.stop();
  await portal?.stop();
  await rm(files, { recursive: true, force: true });
});

const editorText = () =>
  app.execute<string>(() => [...document.querySelectorAll(".cm-line")].map((line) => line.textContent).join("\n"));
const textOf = (id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);
const hidden = (id: string) => app.execute<boolean>((id: string) => document.getElementById(id)!.hidden, id);

/** Clicks Import to Markdown with the portal primed to pick `path`; waits for the new draft. */
async function importFile(path: string, draftName: string): Promise<void> {
  await portal.answer([path]);
  await app.click("#import");
  if (await app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#unsaved")!.open)) {
    await app.click('#unsaved button[value="discard"]');
  }
  await waitFor(async () => (await textOf("filename")) === draftName, `the draft ${draftName}`);
  await waitFor(async () => !(await app.execute<boolean>(() => document.querySelector<HTMLButtonElement>("#save")!.disabled)), "the end of the import");
}

test("a text file and an HTML page become unsaved Markdown drafts", async () => {
  const notes = join(files, "notes.TXT");
  await writeFile(notes, "\ufeff1. first_step\r\n# not a heading\r\n");
  await importFile(notes, "notes-imported.md");
  expect(await editorText()).toBe("1\\. first\\_step\n\\# not a heading\n");
  expect(await textOf("status")).toBe("Unsaved changes");
  expect(await textOf("file")).toBe("notes-imported.md");
  expect(await hidden("import-notice")).toBe(true);
  expect(await hidden("conversion-progress")).toBe(true);

  const page = join(files, "page.htm");
  await writeFile(page, "<h2>Plan</h2><p>one <b>two</b></p><script>document.title = 'ran'</script>");
  await importFile(page, "page-imported.md");
  expect(await editorText()).toBe("## Plan\n\none **two**");
  expect(await textOf("status")).toBe("Unsaved changes");
  expect(await app.title()).not.toBe("ran");

  const [request] = await portal.requests();
  expect(request?.method).toBe("OpenFile");
  const filters = request?.options.filters as [string, [number, string][]][];
  expect(filters.map(([name, globs]) => [name, globs.length])).toEqual([["Import documents", 15]]);
  expect(filters[0]![1]).toContainEqual([0, "*.[dD][oO][cC][xX]"]);
  // The imported draft is not bound to the source file: saving asks for a new name.
  expect(await app.invoke("document_changed")).toEqual({ ok: true, value: false });
});

test("a file the reader refuses shows its sentence and keeps the draft", async () => {
  const big = join(files, "big.txt");
  await writeFile(big, "a".repeat(500_001));
  await portal.answer([big]);
  await app.click("#import");
  await app.click('#unsaved button[value="discard"]');
  await waitFor(async () => (await textOf("error")) === "Could not read this file. Check its size, format and permissions.", "the error");
  expect(await textOf("filename")).toBe("page-imported.md");
});
