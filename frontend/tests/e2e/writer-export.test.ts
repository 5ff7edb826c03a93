// Export in the real program: the dialog writes the HTML page, the fake portal's save
// dialog names the file, the native side writes it create-new, and the history opens it
// through xdg-open (a fake one, first on PATH, that records how it was started). A PDF
// export runs the PDF worker with the fonts the executable serves; Poppler reads it back; a
// DOCX export is read back by LibreOffice. Markdown in the shapes other tools write is
// checked in the preview and in the text, HTML and DOCX files.
import { execFileSync } from "node:child_process";
import { readFile, realpath, rm, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { FakeOpener } from "./fake-opener";
import type { FakePortal } from "./fake-portal";
import { archiveParts, convertWithOffice, officeFormulas } from "../tools/office-suite";
import { assertOfficeMathValid } from "../unit/export/xml-check";
import { deepList, deepQuote, DISPLAY_FORMULAS, missingWords, TWO_TABLES, WRITTEN_ELSEWHERE } from "../tools/written-elsewhere";
import { waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;
let opener: FakeOpener;

programForFile((started) => ({ app, portal, files, opener } = started), { scratch: "quorvalex-export-", opener: true });

const message = () => app.execute<string>(() => document.getElementById("export-message")!.textContent ?? "");
const idle = () =>
  waitFor(() => app.execute<boolean>(() => !document.querySelector<HTMLButtonElement>("#export-start")!.disabled), "the run to end", 60_000);

/** Chooses `format` in the open dialog, as the user's pick in the select does. */
async function choose(format: string): Promise<void> {
  await app.execute((format: string) => {
    const select = document.getElementById("export-format") as HTMLSelectElement;
    select.value = format;
    select.dispatchEvent(new Event("change"));
  }, format);
}

async function exportAs(format: string): Promise<void> {
  await choose(format);
  // The click disables "Export copy" before it returns; the run ends when it is enabled again.
  await app.click("#export-start");
  await idle();
}

/** Writes `body` as the file `name`, opens it through the portal's dialog and exports it to `saved`. */
async function openAndExport(name: string, body: string, format: string, saved: string): Promise<void> {
  const doc = join(files, name);
  await writeFile(doc, body);
  await portal.answer([doc]);
  await app.click("#open");
  await waitFor(() => app.execute<boolean>((name: string) => document.getElementById("filename")?.textContent === name, name), "the document");
  await portal.answer([saved]);
  await app.click("#export");
  await exportAs(format);
}

test("Export → HTML → the save dialog writes the page once; the same name is refused; the history opens it", async () => {
  const saved = join(files, "notes-export.html");
  await openAndExport("notes.md", "# Notes\n\nArea $x^2$ in 中文.\n", "html", saved);
  expect(await message()).toMatch(new RegExp(`^Exported to ${saved.replace(/[.]/g, "\\.")}\\. [\\d.]+ KiB\\.$`));
  const page = await readFile(saved, "utf8");
  expect(page).toMatch(/^<!doctype html>/);
  expect(page).toContain('<h1 id="notes" tabindex="-1">Notes</h1>');
  expect(page).toMatch(/<math[^>]*>.*<msup>.*<\/math>/s);
  expect(page).toContain("中文");
  expect((await stat(saved)).mode & 0o777).toBe(0o600);
  const [, save] = await portal.requests();
  expect(save?.method).toBe("SaveFile");
  expect(save?.options.current_name).toBe("notes-export.html");
  expect(save?.options.filters).toEqual([["HTML", [[0, "*.[hH][tT][mM][lL]"]]]]);

  await portal.answer([saved]);
  await exportAs("html");
  expect(await message()).toBe("A file with that name already exists. Choose a different filename.");
  expect(await readFile(saved, "utf8")).toBe(page);

  // The refused run hid the after-export buttons: the header's button opens the history.
  await app.click("#export-cancel");
  await app.click("#export-history");
  const rows = await app.execute<string[]>(() =>
    [...document.querySelectorAll("#export-history-list li")].map((row) => row.textContent ?? ""),
  );
  expect(rows).toHaveLength(1);
  expect(rows[0]).toContain("notes-export.html  ·  HTML");
  await app.click("#export-history-list li button");
  const args = await opener.started();
  expect(args).toBe(`1\n${await realpath(saved)}\n`);
});

test("Export → PDF on A4 writes a file whose pages and text Poppler reads", async () => {
  await app.execute(() => document.querySelector<HTMLDialogElement>("#export-history-dialog")?.close());
  const saved = join(files, "notes-export.pdf");
  await portal.answer([saved]);
  await app.click("#export");
  await exportAs("pdf");
  expect(await message()).toMatch(/^Exported to .*notes-export\.pdf\. PDF · 1 pages · /);
  const info = execFileSync("pdfinfo", [saved]).toString();
  expect(info).toMatch(/Page size:\s+595.28 x 841.89 pts/);
  expect(info).toMatch(/Pages:\s+1\n/);
  const lines = execFileSync("pdftotext", [saved, "-"]).toString().split("\n").map((line) => line.trim()).filter(Boolean);
  expect(lines).toEqual(["Notes", "Area", "in 中文.", "1/1"]);
  expect(execFileSync("pdffonts", [saved]).toString()).toContain("+QuorvalexPDFSans-Regular");

  // The next PDF goes to the worker the first one left, and its formulas need font ranges
  // that are loaded only now: each is drawn, none kept as TeX.
  await app.execute(() => document.querySelector<HTMLDialogElement>("#export-dialog")?.close());
  const sets = join(files, "sets.pdf");
  await openAndExport("sets.md", "# Sets $\\mathbb{R}$\n\nLetters $\\text{Ж}$ and $\\mathfrak{g}$.\n", "pdf", sets);
  expect(await message()).toMatch(/^Exported to .*sets\.pdf\. PDF · 1 pages · /);
  expect(await message()).not.toContain("kept as TeX");
  const objects = execFileSync("qpdf", ["--qdf", "--object-streams=disable", sets, "-"]).toString("latin1");
  // One form for each formula beside the page's footer.
  expect(objects.match(/\/Subtype \/Form/g)!.length).toBe(1 + 3);
});

test("Export → DOCX of lists and formulas that once failed or changed: LibreOffice opens it, reads the text and the right formulas", async () => {
  await app.execute(() => document.querySelector<HTMLDialogElement>("#export-dialog")?.close());
  const saved = join(files, "shapes.docx");
  const shapes = [
    "- a",
    "-",
    "",
    "After the list.",
    "",
    "1. x",
    "2.",
    "",
    "- ```",
    "  code",
    "  ```",
    "- ***",
    "",
    "Kept **bold $\\boxed{x}$** here.",
    "",
    "$$\\binom{n}{k} + {a \\choose b}$$",
    "",
    "$$\\begin{matrix}\\end{matrix}$$",
    "",
    "$$\\overline{x} + \\text{if } \\sin y$$",
    "",
  ].join("\n");
  await openAndExport("shapes.md", shapes, "docx", saved);
  expect(await message()).toMatch(/^Exported to .*shapes\.docx\. [\d.]+ KiB\.\nAn unsupported equation is kept as TeX source\./);
  assertOfficeMathValid(archiveParts(saved, files).get("word/document.xml")!);

  const [text] = await convertWithOffice([saved], "txt:Text (encoded):UTF8", join(files, "read"));
  const [odt] = await convertWithOffice([saved], "odt", join(files, "read"));
  const lines = (await readFile(text!, "utf8")).replace(/^\uFEFF/, "").split(/\r?\n/).map((line) => line.trim()).filter(Boolean);
  expect(lines).toEqual(["• a", "•", "After the list.", "1. x", "2.", "• code", "• ────────", "Kept bold $\\boxed{x}$ here."]);
  expect(officeFormulas(odt!, files)).toEqual(["( binom {n} {k} ) + ( binom {a} {b} )", "matrix <?>", 'overline {x} + "if\u00a0" sin \u2061 y']);
}, 240_000);

test("Markdown as other tools write it: the preview and the text, HTML and DOCX exports keep both display forms, two tables and every deep word", async () => {
  await app.execute(() => document.querySelector<HTMLDialogElement>("#export-dialog")?.close());
  // Formulas at every place of a line, so that some reach its end.
  const inline = Array.from({ length: 24 }, (_, n) => `${"word ".repeat(n + 1)}$x^2 + y^2 = z^2 + w^2$ end.`).join("\n\n");
  const deep = `${deepQuote(150, "quote")}\n${deepList(70, "item")}\nclosing paragraph`;
  const saved = join(files, "elsewhere.txt");
  await openAndExport("elsewhere.md", `${WRITTEN_ELSEWHERE}\n\n${inline}\n`, "txt", saved);
  expect(missingWords(deep, await readFile(saved, "utf8"))).toEqual([]);

  await app.execute(() => document.querySelector<HTMLDialogElement>("#export-dialog")?.close());
  await app.click('.modes button[data-mode="split"]');
  const preview = await waitFor(
    () =>
      app.execute<false | Record<string, unknown>>(() => {
        const pane = document.getElementById("preview")!;
        const inlines = [...pane.querySelectorAll(".math-inline")];
        if (pane.querySelectorAll(".math-display svg").length < 2 || inlines.length < 24) return false;
        const box = pane.getBoundingClientRect();
        const deepest = [...pane.querySelectorAll("blockquote p, li p, li")].filter((node) => /quotefirst|item70/.test(node.textContent ?? ""));
        return {
          tables: pane.querySelectorAll("table").length,
          displays: pane.querySelectorAll(".math-display > svg:only-child").length,
          reviews: pane.querySelectorAll(".math-error").length,
          text: pane.textContent,
          // The deepest words lie inside the pane, with room to read them.
          deepInside: deepest.every((node) => {
            const rect = node.getBoundingClientRect();
            return rect.left >= box.left && rect.right <= box.right + 1 && rect.width > 100;
          }),
          // An inline formula is one picture on one line, wherever the line ends.
          inlineParts: [...new Set(inlines.map((node) => `${node.querySelectorAll("svg").length}:${node.getClientRects().length}`))],
        };
      }),
    "the formulas in the preview",
    120_000,
  );
  expect({ ...preview, text: missingWords(deep, String(preview.text)) }).toEqual({
    tables: 2,
    displays: 2,
    reviews: 0,
    text: [],
    deepInside: true,
    inlineParts: ["1:1"],
  });

  const html = join(files, "elsewhere.html");
  await portal.answer([html]);
  await app.click("#export");
  await exportAs("html");
  const page = await app.execute<{ text: string; displays: number }>((source: string) => {
    const doc = new DOMParser().parseFromString(source, "text/html");
    return { text: doc.body.textContent ?? "", displays: doc.querySelectorAll("div.math-display math").length };
  }, await readFile(html, "utf8"));
  expect({ displays: page.displays, missing: missingWords(deep, page.text) }).toEqual({ displays: 2, missing: [] });

  // DOCX keeps nine list levels: its document has the deep quote only.
  await app.execute(() => document.querySelector<HTMLDialogElement>("#export-dialog")?.close());
  const docx = join(files, "elsewhere.docx");
  await openAndExport("elsewhere-docx.md", [TWO_TABLES, DISPLAY_FORMULAS, deepQuote(150, "quote")].join("\n\n"), "docx", docx);
  const [text] = await convertWithOffice([docx], "txt:Text (encoded):UTF8", join(files, "read"));
  const [odt] = await convertWithOffice([docx], "odt", join(files, "read"));
  expect(officeFormulas(odt!, files)).toHaveLength(2);
  expect(archiveParts(odt!, files).get("content.xml")!.match(/<table:table /g)).toHaveLength(2);
  expect(missingWords(deepQuote(150, "quote"), await readFile(text!, "utf8"))).toEqual([]);
}, 300_000);
async function openDocument(name: string, body: string): Promise<void> {
  await app.execute(() => document.querySelectorAll<HTMLDialogElement>("dialog[open]").forEach((dialog) => dialog.close()));
  const doc = join(files, name);
  await writeFile(doc, body);
  await portal.answer([doc]);
  await app.click("#open");
  await waitFor(() => app.execute<boolean>((name: string) => document.getElementById("filename")?.textContent === name, name), "the document");
}

const mainWindowHandle = async () => `x11:${Number((await app.windows())[0]!.id).toString(16)}`;

test("Export → Markdown, plain text, Excel, PowerPoint and PNG pages: each file read back by its own tools", async () => {
  const body = "# Sales\n\nTotal **up** here.\n\n| Region | Sum |\n|---|---|\n| North | 12 |\n";
  await openDocument("sales.md", body);
  await app.click("#export");
  const written: Record<string, string> = {};
  for (const [format, extension] of [["md", "md"], ["txt", "txt"], ["xlsx", "xlsx"], ["pptx", "pptx"], ["images", "zip"]] as const) {
    written[format] = join(files, `sales-export.${extension}`);
    await portal.answer([written[format]!]);
    await exportAs(format);
    // A format's notes follow on a line of their own.
    expect(await message()).toMatch(new RegExp(`^Exported to .*sales-export\\.${extension}\\. [\\d.]+ KiB\\.(\n.+)?$`));
  }
  expect(await readFile(written.md!, "utf8")).toBe(body);
  expect(await readFile(written.txt!, "utf8")).toContain("Total up here.");
  const [sheet] = await convertWithOffice([written.xlsx!], "csv", join(files, "read"));
  expect((await readFile(sheet!, "utf8")).trim().split("\n")).toEqual(["Region,Sum", "North,12"]);
  const [slides] = await convertWithOffice([written.pptx!], "pdf", join(files, "read"));
  expect(execFileSync("pdftotext", [slides!, "-"]).toString()).toContain("Total up here.");
  // One page, stored as a PNG picture of the page.
  expect(execFileSync("unzip", ["-Z1", written.images!]).toString().trim().split("\n")).toEqual(["page-001.png"]);
  const png = execFileSync("unzip", ["-p", written.images!, "page-001.png"]);
  expect([...png.subarray(1, 4)].map((c) => String.fromCharCode(c)).join("")).toBe("PNG");
  // 595 × 842 points at 1.5 pixels to the point.
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([893, 1263]);
  // Every save dialog of the export road is attached to the main window, as Open's is.
  const saves = (await portal.requests()).filter((request) => request.method === "SaveFile");
  expect(new Set(saves.map((request) => request.parent_window))).toEqual(new Set([await mainWindowHandle()]));
}, 300_000);

test("Preview PDF turns its pages, shows both reviews, saves the review report and then the same PDF", async () => {
  const paragraphs = Array.from({ length: 40 }, (_, i) => `Paragraph ${i + 1} of the report, long enough to fill its line with words.`).join("\n\n");
  await openDocument("report.md", `# Report\n\nIt's the reader's copy.\n\n${paragraphs}\n`);
  await app.click("#export");
  await choose("pdf");
  await app.click("#export-preview");
  await idle();
  const pages = Number(/^PDF preview · (\d+) pages · [\d.]+ KiB\. Nothing saved\./.exec(await message())?.[1]);
  expect(pages).toBeGreaterThanOrEqual(2);
  const label = () => app.execute<string>(() => document.getElementById("pdf-preview-page")!.textContent ?? "");
  const ready = (text: string) => waitFor(async () => (await label()) === text, text);
  await ready(`Page 1 of ${pages}`);
  const enabled = (id: string) => waitFor(() => app.execute<boolean>((id: string) => !document.querySelector<HTMLButtonElement>(`#${id}`)!.disabled, id), id);
  for (let page = 2; page <= pages; page++) {
    await enabled("pdf-preview-next");
    await app.click("#pdf-preview-next");
    await waitFor(async () => (await label()) === `Page ${page} of ${pages}`, `page ${page}`);
  }
  await waitFor(() => app.execute<boolean>(() => document.querySelector<HTMLButtonElement>("#pdf-preview-next")!.disabled), "the last page");
  await enabled("pdf-preview-previous");
  await app.click("#pdf-preview-previous");
  await waitFor(async () => (await label()) === `Page ${pages - 1} of ${pages}`, "the page before");
  const summaries = await app.execute<string[]>(() =>
    ["pdf-review", "pdf-content-review"].map((id) => (document.getElementById(id)!.hidden ? "hidden" : document.querySelector(`#${id} > summary`)!.textContent ?? "")),
  );
  expect(summaries[0]).toBe(`Layout review · ${pages} of ${pages} pages checked · 0 possible issues`);
  expect(summaries[1]).toMatch(/^Content comparison · (\d+) of \1 text fragments located · 0 not located$/);

  const report = join(files, "pdf-review.json");
  await portal.answer([report]);
  await app.execute(() => [...document.querySelectorAll<HTMLButtonElement>("#pdf-content-review button")].find((b) => b.textContent === "Save review report")!.click());
  await waitFor(async () => (await message()).startsWith("Review report saved to "), "the report");
  const saved = JSON.parse(await readFile(report, "utf8"));
  expect(saved).toMatchObject({ version: 1, scope: "Generated PDF text geometry and source-fragment presence; visual review still required." });
  expect(saved.review).toMatchObject({ checkedPages: pages, totalPages: pages, issues: [] });

  const pdf = join(files, "report-export.pdf");
  await portal.answer([pdf]);
  await app.click("#export-start");
  await idle();
  expect(await message()).toMatch(new RegExp(`^Exported to .*report-export\\.pdf\\. PDF · ${pages} pages · `));
  const text = execFileSync("pdftotext", [pdf, "-"]).toString();
  expect(text).toContain("It's the reader's copy.");
  expect(execFileSync("pdfinfo", [pdf]).toString()).toMatch(new RegExp(`Pages:\\s+${pages}\\n`));
  const [, , reportSave, pdfSave] = (await portal.requests()).slice(-4);
  expect([reportSave?.options.current_name, pdfSave?.options.current_name]).toEqual(["pdf-review-export.json", "report-export.pdf"]);
  expect([reportSave?.parent_window, pdfSave?.parent_window]).toEqual([await mainWindowHandle(), await mainWindowHandle()]);
}, 300_000);

test("Cancel conversion and Escape stop a long run and keep the dialog open; Escape when idle closes it", async () => {
  // Some 700 KiB: within the text budget, and many seconds of PDF layout.
  await openDocument("long.md", Array.from({ length: 25_000 }, (_, i) => `Line ${i + 1} of a long text.`).join("\n\n"));
  await app.click("#export");
  await choose("pdf");
  const dialogOpen = () => app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#export-dialog")!.open);
  for (const stop of [() => app.click("#export-stop"), () => app.press("\uE00C")]) {
    await app.click("#export-start");
    await waitFor(() => app.execute<boolean>(() => !document.querySelector<HTMLButtonElement>("#export-stop")!.disabled), "the run");
    await stop();
    await idle();
    expect(await message()).toBe("Conversion cancelled.");
    expect(await dialogOpen()).toBe(true);
  }
  await app.press("\uE00C");
  await waitFor(async () => !(await dialogOpen()), "the dialog to close");
}, 300_000);

test("the export history lists every export; its rows open the file and its folder", async () => {
  await app.execute(() => document.querySelectorAll<HTMLDialogElement>("dialog[open]").forEach((dialog) => dialog.close()));
  await app.click("#export-history");
  const rows = await app.execute<string[]>(() => [...document.querySelectorAll("#export-history-list li")].map((row) => row.textContent ?? ""));
  expect(rows[0]).toMatch(/report-export\.pdf {2}· {2}PDF · \d+ pages · [\d.]+ KiB/);
  // Newest first: this file's exports of the report and of every format above.
  expect(rows.map((row) => /· {2}([A-Z]+)/.exec(row)?.[1]).slice(0, 6)).toEqual(["PDF", "IMAGES", "PPTX", "XLSX", "TXT", "MD"]);
  await rm(join(files, "xdg-open.args"), { force: true });
  await app.execute(() => document.querySelectorAll<HTMLButtonElement>("#export-history-list li:first-child button")[1]!.click());
  expect(await opener.started()).toBe(`1\n${await realpath(files)}\n`);
}, 120_000);

test("the Export dialog keeps its buttons in view at every window size, however long its message", async () => {
  await app.execute(() => document.querySelectorAll<HTMLDialogElement>("dialog[open]").forEach((dialog) => dialog.close()));
  for (const [width, height] of [[960, 640], [1240, 820]] as const) {
    await app.resize(width, height);
    await app.click("#export");
    await choose("pdf");
    const boxes = await app.execute<{ dialog: DOMRect; button: DOMRect; scrolls: boolean }>(() => {
      const message = document.getElementById("export-message")!;
      message.textContent = `Exported to /tmp/report.pdf.\n${"A warning about the PDF that the user should read. ".repeat(40)}`;
      const body = document.querySelector(".export-body")!;
      return {
        dialog: document.getElementById("export-dialog")!.getBoundingClientRect().toJSON(),
        button: document.getElementById("export-start")!.getBoundingClientRect().toJSON(),
        scrolls: body.scrollHeight > body.clientHeight,
      };
    });
    expect(boxes.scrolls).toBe(true);
    expect(boxes.dialog.bottom).toBeLessThanOrEqual(height);
    expect(boxes.button.bottom).toBeLessThanOrEqual(boxes.dialog.bottom);
    expect(boxes.button.top).toBeGreaterThan(boxes.dialog.top);
    await app.screenshot(`export-dialog-${width}x${height}`);
    await app.execute(() => {
      document.getElementById("export-message")!.textContent = "";
      document.querySelector<HTMLDialogElement>("#export-dialog")!.close();
    });
  }
}, 120_000);
