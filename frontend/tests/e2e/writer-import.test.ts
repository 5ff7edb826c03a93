// Import to Markdown and the Converter's native road on the real program: the pickers
// answer through the desktop portal (the fake one on the private bus).
import { mkdir, readFile, realpath, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { docxPackage } from "../tools/docx-package";
import { PARTS_BODY, PARTS_PARAGRAPHS, PARTS_TABLE } from "../tools/docx-word-parts";
import { literalMarkers, previewTables, previewText } from "../tools/preview-text";
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";
import { writerText } from "./writer-text";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-import-" });

const editorText = () => writerText(app);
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

test("DOCX, XLSX and PPTX files become drafts with their route's notice", async () => {
  const fixtures = new URL("../fixtures/office/", import.meta.url);
  const cases: [string, string, string][] = [
    ["structure.docx", "# Quarterly report", "Imported document text and basic structure. Images become captions; page layout and merged table cells may change."],
    ["figures.xlsx", "## figures", "Imported cell values. Formulas use cached results; charts, merged cells and some number formats are not preserved."],
    ["slides.pptx", "## Launch plan", "Imported slide text and tables. Images become captions; slide layout, animations and speaker notes are not preserved."],
  ];
  for (const [name, firstLine, notice] of cases) {
    const path = join(files, name);
    await writeFile(path, await readFile(new URL(name, fixtures)));
    await importFile(path, name.replace(/\.[^.]+$/, "-imported.md"));
    expect((await editorText()).split("\n")[0]).toBe(firstLine);
    expect(await textOf("import-notice-text")).toBe(notice);
    expect(await hidden("import-notice")).toBe(false);
  }
});

test("a Word file with a text box, content controls around cells, a drop cap and its main part elsewhere imports whole", async () => {
  const path = join(files, "parts.docx");
  await writeFile(path, docxPackage(PARTS_BODY, { mainPart: "content/main-text.xml" }));
  await importFile(path, "parts-imported.md");
  const markdown = await editorText();
  const shown = previewText(markdown);
  const lines = shown.text.split("\n").map((line) => line.trim()).filter((line) => line !== "" && !PARTS_TABLE.flat().includes(line));
  expect(lines, markdown).toEqual(PARTS_PARAGRAPHS);
  expect(previewTables(markdown)).toEqual([PARTS_TABLE]);
  expect(literalMarkers(markdown, ""), markdown).toEqual([]);
});

test("a batch is picked, a folder chosen and an output written there, never over another", async () => {
  const out = join(files, "out");
  await mkdir(out);
  const a = join(files, "a.md");
  const b = join(files, "b.PNG");
  await writeFile(a, "# A");
  await writeFile(b, Buffer.from([137, 80, 78, 71]));
  await portal.answer([a, b, join(files, "missing.pdf")]);
  expect(await app.invoke("pick_conversion_sources")).toEqual({
    ok: true,
    value: [
      { name: "a.md", kind: "md", text: "# A", bytes: null, error: null },
      { name: "b.PNG", kind: "image", text: null, bytes: [137, 80, 78, 71], error: null },
      { name: "missing.pdf", kind: "unknown", text: null, bytes: null,
        error: "Could not read this file. Check its size, format and permissions." },
    ],
  });
  expect(await app.invoke("write_conversion_output", { name: "a.md", format: "md", bytes: [35] })).toEqual({
    ok: false,
    error: "Choose an output folder first.",
  });
  await portal.answer([out]);
  const canonical = await realpath(out);
  expect(await app.invoke("pick_output_directory")).toEqual({ ok: true, value: canonical });
  const written = join(canonical, "a-converted.md");
  expect(await app.invoke("write_conversion_output", { name: "a.md", format: "md", bytes: [35, 32, 65] })).toEqual({
    ok: true,
    value: written,
  });
  expect(await readFile(written, "utf8")).toBe("# A");
  expect((await stat(written)).mode & 0o777).toBe(0o600);
  expect(await app.invoke("write_conversion_output", { name: "a.md", format: "md", bytes: [1] })).toEqual({
    ok: false,
    error: "An output with that name already exists. Choose another folder.",
  });

  const requests = await portal.requests();
  const [batch, folder] = requests.slice(-2);
  expect(batch?.options.multiple).toBe(true);
  expect((batch?.options.filters as [string][])[0]![0]).toBe("Convert documents");
  expect(folder?.options.directory).toBe(true);
});
