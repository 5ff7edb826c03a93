// The Converter on the real page with a scripted desktop host: the real import and export
// chunks and workers run; the pickers, the writes and the report's save dialog are answered
// by the test.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { answer, emit, lastArgs, openWriter } from "../writer/writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const ACTIVITY_KEY = "quorvalex.conversion-report.v1";
const HISTORY_KEY = "quorvalex.export-history.v1";
const UNREADABLE = "Could not read this file. Check its size, format and permissions.";
const HOSTILE = "<img src=x onerror=alert(1)>.md";

const source = (name: string, text: string) => ({ name, kind: "md", text, bytes: null, error: null });
const unknown = (name: string) => ({ name, kind: "unknown", text: null, bytes: null, error: UNREADABLE });

async function openConverter(page: Page): Promise<void> {
  await page.click("#batch");
  await page.waitForFunction(() => document.body.dataset.workspace === "converter" && document.querySelector("#batch-formats input"));
}

async function converterPage(options: { desktop?: boolean; before?: () => void } = { desktop: true }): Promise<Page> {
  const page = await openWriter(harness, options);
  await openConverter(page);
  return page;
}

const text = (page: Page, id: string) => page.evaluate((id) => document.getElementById(id)!.textContent, id);
const disabled = (page: Page, id: string) => page.evaluate((id) => (document.getElementById(id) as HTMLButtonElement).disabled, id);

/** Each row: its bold name, the parts of its line and its buttons. */
function rows(page: Page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#batch-list > li")].map((entry) => {
      const [state, format, time, ...rest] = entry.querySelector(".batch-row-line")!.textContent!.split(" · ");
      return {
        name: entry.querySelector("strong")!.textContent,
        state, format, time, rest: rest.join(" · "),
        buttons: [...entry.querySelectorAll("button")].map((button) => button.textContent),
      };
    }),
  );
}

/** Ticks a further format as a user does: "Add more output formats" first. */
async function tick(page: Page, label: string): Promise<void> {
  if (!(await page.evaluate(() => document.querySelector<HTMLDetailsElement>(".more-formats")!.open))) {
    await page.click(".more-formats summary");
  }
  await page.click(`#batch-formats >> text=${label}`);
}

const statuses = async (page: Page) => (await rows(page)).map((row) => `${row.state}: ${row.rest}`);

async function pickSources(page: Page, sources: object[]): Promise<void> {
  await page.click("#batch-files");
  await answer(page, "pick_conversion_sources", { value: sources });
  const count = sources.length === 1 ? "1 source file selected." : `${sources.length} source files selected.`;
  await page.waitForFunction((count) => document.getElementById("batch-source-count")!.textContent === count, count);
}

async function pickFolder(page: Page, folder = "/home/me/out"): Promise<void> {
  await page.click("#batch-folder");
  await answer(page, "pick_output_directory", { value: folder });
  await page.waitForFunction(() => document.getElementById("batch-start")!.textContent === "Convert to folder");
}

/** Answers the write that waits (the next one to come) with the path the native side would give. */
async function answerWrite(page: Page, outcome?: { error: string }): Promise<Record<string, unknown>> {
  await page.waitForFunction(() => window.scriptedHost.waiting.some((call) => call.name === "write_conversion_output"));
  // The batch writes one output at a time: the waiting write is the latest.
  const args = (await lastArgs(page, "write_conversion_output"))!;
  const stem = String(args.name).replace(/\.[^.]*$/, "");
  await answer(page, "write_conversion_output", outcome ?? { value: `/home/me/out/${stem}-converted.${args.format}` });
  return args;
}

describe("choosing a batch", () => {
  test("sources, formats and folder make the rows and the guidance; names stay text", async () => {
    const page = await converterPage();
    expect(await text(page, "batch-message")).toBe("Next: choose source files. Output: Markdown (.md).");
    expect(await text(page, "batch-source-count")).toBe("No source files selected.");
    expect(await disabled(page, "batch-folder")).toBe(true);
    expect(await page.isHidden("#batch-progress")).toBe(true);
    expect(await page.isVisible("#batch-empty")).toBe(true);
    expect(await disabled(page, "batch-report")).toBe(true);

    const boxes = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLInputElement>("#batch-formats input")].map((box) => [box.value, box.parentElement!.textContent!.trim(), box.hidden && box.disabled]),
    );
    expect(boxes).toEqual([
      ["md", "Markdown (.md)", true], ["txt", "Plain text (.txt)", false], ["html", "HTML (.html)", false],
      ["docx", "Word (.docx)", false], ["pdf", "PDF (.pdf)", false], ["xlsx", "Excel (.xlsx)", false],
      ["pptx", "PowerPoint (.pptx)", false], ["images", "PNG pages (.zip)", false],
    ]);

    await page.selectOption("#batch-format", "docx");
    expect(await text(page, "batch-message")).toBe("Next: choose source files. Output: Word (.docx).");
    await pickSources(page, [source(HOSTILE, "# A"), unknown("gone.pdf")]);
    expect(await text(page, "batch-source-count")).toBe("2 source files selected.");
    expect(await text(page, "batch-message")).toBe("Next: choose an output folder.");
    expect(await text(page, "batch-start")).toBe("Choose folder first");
    // Ticked in another order than the options; the rows follow option order.
    await tick(page, "PDF (.pdf)");
    await tick(page, "Markdown (.md)");
    let shown = await rows(page);
    expect(shown.map((row) => `${row.name} ${row.format} ${row.state}`)).toEqual([
      `${HOSTILE} DOCX Queued`, `${HOSTILE} MD Queued`, `${HOSTILE} PDF Queued`,
      "gone.pdf DOCX Queued", "gone.pdf MD Queued", "gone.pdf PDF Queued",
    ]);
    expect(shown[3]!.rest).toBe(UNREADABLE);
    expect(await page.locator("#batch-list img").count()).toBe(0);

    // The main choice takes a ticked format: the duplicate goes.
    await page.selectOption("#batch-format", "pdf");
    shown = await rows(page);
    expect(shown.map((row) => row.format)).toEqual(["PDF", "MD", "PDF", "MD"]);
    const stored = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), ACTIVITY_KEY))!);
    expect(stored.map((row: { format: string }) => row.format)).toEqual(["pdf", "md", "pdf", "md"]);

    await pickFolder(page);
    expect(await text(page, "batch-folder-path")).toBe("/home/me/out");
    expect(await text(page, "batch-message")).toBe("Ready to convert. Existing files are never overwritten.");
    expect(await page.evaluate(() => document.getElementById("batch-start")!.classList.contains("primary"))).toBe(true);
    expect(await disabled(page, "batch-retry")).toBe(true);

    // A new pick keeps the folder; a pick of more than 8 changes nothing.
    await pickSources(page, [source("one.md", "x")]);
    expect(await text(page, "batch-source-count")).toBe("1 source file selected.");
    expect(await text(page, "batch-start")).toBe("Convert to folder");
    await page.click("#batch-files");
    await answer(page, "pick_conversion_sources", { value: Array.from({ length: 9 }, (_, i) => source(`${i}.md`, "x")) });
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "Choose up to 8 files.");
    expect((await rows(page)).map((row) => row.name)).toEqual(["one.md", "one.md"]);
    await page.click("#batch-files");
    await answer(page, "pick_conversion_sources", { error: "The selected files exceed the 32 MiB batch limit." });
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "The selected files exceed the 32 MiB batch limit.");
  });

  test("a plain browser picks nothing", async () => {
    const page = await converterPage({});
    await page.click("#batch-files");
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "Choose files from the desktop app.");
  });
});

describe("a run", () => {
  test("writes every output, lists and records it, opens it, and saves the report", async () => {
    const page = await converterPage();
    await tick(page, "HTML (.html)");
    await pickSources(page, [source("notes.md", "# Notes\n\nSome *text*."), unknown("gone.pdf")]);
    await pickFolder(page);
    await page.click("#batch-start");
    expect(await text(page, "batch-start")).toBe("Converting…");
    expect(await disabled(page, "batch-format")).toBe(true);
    expect(await disabled(page, "batch-close")).toBe(true);
    expect(await disabled(page, "batch-stop")).toBe(false);
    expect(await text(page, "batch-message")).toBe("Converting. Review progress and results below.");

    const md = await answerWrite(page);
    expect(md).toMatchObject({ name: "notes.md", format: "md" });
    expect(new TextDecoder().decode(await page.evaluate(() =>
      window.scriptedHost.calls.find((call) => call.name === "write_conversion_output")!.args.bytes as Uint8Array))).toBe("# Notes\n\nSome *text*.");
    const html = await answerWrite(page);
    expect(html).toMatchObject({ name: "notes.md", format: "html" });
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "2 completed · 2 failed · 0 cancelled");

    const shown = await rows(page);
    expect(shown.map((row) => [row.name, row.state, row.format, row.buttons])).toEqual([
      ["notes-converted.md", "Converted to MD file", "MD", ["Open file", "Open folder"]],
      ["notes-converted.html", "Converted to HTML file", "HTML", ["Open file", "Open folder"]],
      ["gone.pdf", "Failed", "MD", []],
      ["gone.pdf", "Failed", "HTML", []],
    ]);
    expect(shown[0]!.rest).toMatch(/^Converted with simplified formatting\. · 0\.0 KiB$/);
    expect(shown[2]!.rest).toBe(UNREADABLE);
    expect(await text(page, "batch-progress-label")).toBe("4 of 4 outputs finished");
    expect(await page.evaluate(() => (document.getElementById("batch-progress") as HTMLProgressElement).value)).toBe(1);

    const history = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), HISTORY_KEY))!);
    expect(history.map((record: { path: string }) => record.path)).toEqual(["/home/me/out/notes-converted.html", "/home/me/out/notes-converted.md"]);
    expect(Object.keys(history[0])).toEqual(["path", "format", "createdAt", "warnings", "bytes"]);

    await page.click("#batch-list > li:nth-child(2) >> text=Open folder");
    expect(await lastArgs(page, "open_export_folder")).toEqual({ path: "/home/me/out/notes-converted.html" });
    await answer(page, "open_export_folder", { error: "The exported file is no longer available." });
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "The output is no longer available.");

    await page.click("#batch-report");
    const args = (await lastArgs(page, "export_document"))!;
    expect(args).toMatchObject({ format: "json", name: "conversion-report" });
    const report = JSON.parse(new TextDecoder().decode(args.bytes as Uint8Array));
    expect(Object.keys(report)).toEqual(["version", "createdAt", "mapping", "items"]);
    expect(report.items.map((item: { status: string }) => item.status)).toEqual(["Completed", "Completed", "Failed", "Failed"]);
    await answer(page, "export_document", { value: "/home/me/conversion-report-export.json" });
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "Report saved.");
    for (const [outcome, message] of [
      [{ value: null }, "Report not saved."],
      [{ error: "A file with that name already exists. Choose a different filename." }, "Report could not be saved. Choose a new filename."],
    ] as const) {
      await page.click("#batch-report");
      await answer(page, "export_document", outcome);
      await page.waitForFunction((message) => document.getElementById("batch-message")!.textContent === message, message);
    }
    // The Converter never uses the Writer's error banner.
    expect(await page.isHidden("#error")).toBe(true);
  });

  test("Cancel batch and the window's close request stop the run; Retry converts only what is unfinished", async () => {
    const page = await converterPage();
    for (const format of ["Plain text (.txt)", "HTML (.html)"]) await tick(page, format);
    await pickSources(page, [source("a.md", "# A")]);
    await pickFolder(page);
    await page.click("#batch-start");
    // The first write is on its way when Stop comes: the written file counts.
    await lastArgs(page, "write_conversion_output");
    await page.click("#batch-stop");
    expect(await text(page, "batch-message")).toBe("Stopping. Completed outputs will be kept.");
    await answerWrite(page);
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "1 completed · 0 failed · 2 cancelled");
    expect(await statuses(page)).toEqual([
      "Converted to MD file: Converted with simplified formatting. · 0.0 KiB",
      "Cancelled: Not converted.",
      "Cancelled: Not converted.",
    ]);
    expect(await disabled(page, "batch-retry")).toBe(false);

    // Retry: the first write is refused, then the close request stops the rest.
    await page.click("#batch-retry");
    const retried = await answerWrite(page, { error: "An output with that name already exists. Choose another folder." });
    expect(retried.format).toBe("txt");
    await lastArgs(page, "write_conversion_output", 3);
    await emit(page, "request-close");
    await answer(page, "close_app");
    await answerWrite(page);
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "2 completed · 1 failed · 0 cancelled");
    expect((await statuses(page)).map((line) => line.split(":")[0])).toEqual(["Converted to MD file", "Failed", "Converted to HTML file"]);

    await page.click("#batch-retry");
    await answerWrite(page);
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "3 completed · 0 failed · 0 cancelled");
    expect(await page.evaluate(() => window.scriptedHost.calls.filter((call) => call.name === "write_conversion_output").map((call) => call.args.format)))
      .toEqual(["md", "txt", "html", "txt"]);
  });
});

describe("the keyboard and the results", () => {
  test("focus goes to Cancel batch while a batch runs and back after; a failed row and the summary's failures stand out", async () => {
    const page = await converterPage();
    await tick(page, "Plain text (.txt)");
    await pickSources(page, [source("a.md", "# A")]);
    await pickFolder(page);
    await page.focus("#batch-start");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.activeElement?.id === "batch-stop");
    await answerWrite(page, { error: "An output with that name already exists. Choose another folder." });
    await answerWrite(page);
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "1 completed · 1 failed · 0 cancelled");
    const seen = await page.evaluate(() => {
      const [failed, done] = [...document.querySelectorAll<HTMLElement>("#batch-list > li")];
      const style = (element: Element) => getComputedStyle(element);
      return {
        focus: document.activeElement?.id,
        statuses: [failed!.dataset.status, done!.dataset.status],
        differ: style(failed!).backgroundColor !== style(done!).backgroundColor,
        reasonColour: style(failed!.querySelector(".batch-row-line")!).color === style(document.querySelector(".batch-failures")!).color,
        stressed: document.querySelector("#batch-message strong")?.textContent,
        role: document.getElementById("batch-message")!.getAttribute("role"),
      };
    });
    expect(seen).toEqual({ focus: "batch-start", statuses: ["Failed", "Completed"], differ: true, reasonColour: true, stressed: "1 failed", role: "status" });
  });
});

describe("a pick whose dialog returns while a batch runs", () => {
  test("sources picked then are dropped; a folder picked then shows, and the batch's message stays", async () => {
    const page = await converterPage();
    await pickSources(page, [source("a.md", "# A")]);
    await pickFolder(page);

    await page.click("#batch-files");
    await page.click("#batch-start");
    await lastArgs(page, "write_conversion_output");
    await answer(page, "pick_conversion_sources", { value: [source("b.md", "# B"), source("c.md", "# C")] });
    expect(await text(page, "batch-source-count")).toBe("1 source file selected.");
    expect((await rows(page)).map((row) => row.name)).toEqual(["a.md"]);
    await answerWrite(page);
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "1 completed · 0 failed · 0 cancelled");

    await page.click("#batch-folder");
    await page.click("#batch-start");
    await lastArgs(page, "write_conversion_output", 2);
    await answer(page, "pick_output_directory", { value: "/home/me/elsewhere" });
    await page.waitForFunction(() => document.getElementById("batch-folder-path")!.textContent!.includes("elsewhere"));
    expect(await text(page, "batch-message")).toBe("Converting. Review progress and results below.");
    await answerWrite(page, { error: "An output with that name already exists. Choose another folder." });
    await page.waitForFunction(() => document.getElementById("batch-message")!.textContent === "0 completed · 1 failed · 0 cancelled");
  });
});

describe("after a reload", () => {
  test("rows that were under way show Interrupted, keep their Open buttons, and cannot run until sources are chosen again", async () => {
    const page = await converterPage();
    await tick(page, "HTML (.html)");
    await pickSources(page, [source("a.md", "# A")]);
    await pickFolder(page);
    await page.click("#batch-start");
    await answerWrite(page);
    await lastArgs(page, "write_conversion_output", 2);
    await page.reload();
    await page.waitForSelector(".cm-content");
    await openConverter(page);

    const shown = await rows(page);
    expect(shown.map((row) => [row.name, row.state, row.buttons.length])).toEqual([
      ["a-converted.md", "Converted to MD file", 2],
      ["a.md", "Interrupted", 0],
    ]);
    expect(shown[1]!.rest).toBe("");
    expect(await text(page, "batch-source-count")).toBe("No source files selected.");
    expect(await text(page, "batch-folder-path")).toBe("No output folder selected.");
    expect(await disabled(page, "batch-retry")).toBe(true);
    expect(await disabled(page, "batch-start")).toBe(true);
    expect(await disabled(page, "batch-report")).toBe(false);
    expect(await text(page, "batch-progress-label")).toBe("2 of 2 outputs finished");

    await pickSources(page, [source("b.md", "# B")]);
    // Further formats are not kept across a reload: Markdown alone.
    expect((await rows(page)).map((row) => `${row.name} ${row.format} ${row.state}`)).toEqual(["b.md MD Queued"]);
  });

  test.each([
    ["150 stored rows show the first 100", JSON.stringify(Array.from({ length: 150 }, (_, i) => ({ name: `r${i}.md`, status: "Failed" }))), 100],
    ["a stored object shows none", JSON.stringify({ name: "a.md", status: "Failed" }), 0],
  ])("%s", async (_, stored, count) => {
    const page = await converterPage({
      desktop: true,
      before: new Function(`localStorage.setItem(${JSON.stringify(ACTIVITY_KEY)}, ${JSON.stringify(stored)});`) as () => void,
    });
    const shown = await rows(page);
    expect(shown).toHaveLength(count);
    if (count > 0) expect(shown[0]).toMatchObject({ name: "r0.md", state: "Failed", format: "Output", time: "" });
    expect(await page.isVisible("#batch-empty")).toBe(count === 0);
    expect(await page.isVisible("#batch-progress")).toBe(count > 0);
  });
});
