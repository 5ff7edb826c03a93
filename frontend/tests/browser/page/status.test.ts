import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { openApp } from "../shell/page-setup";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

test("the page starts with its fixed texts", async () => {
  const page = await openApp(harness);
  // The count follows the preview worker's first answer, which may come before or after the page settles.
  await page.waitForFunction(() => document.getElementById("count")!.textContent!.includes("characters"));
  expect(await page.evaluate(() => ({
    title: document.title,
    file: document.getElementById("file")!.textContent,
    filename: document.getElementById("filename")!.textContent,
    status: document.getElementById("status")!.textContent,
    save: document.getElementById("save")!.getAttribute("aria-label"),
    caret: document.getElementById("caret")!.textContent,
    count: document.getElementById("count")!.textContent,
    error: document.getElementById("error")!.hidden,
  }))).toEqual({
    title: "Quorvalex", file: "Untitled.md", filename: "Untitled.md", status: "Unsaved draft",
    save: "Save document", caret: "Ln 1, Col 1", count: "344 characters · Markdown · UTF-8", error: true,
  });
});

test("the status line follows the document's state unless given a text, which refreshes keep", async () => {
  const page = await openApp(harness);
  const rows = await page.evaluate(async () => {
    const { refreshStatus, setStatus } = await load("/src/page/status.ts");
    const { pageState } = await load("/src/page/page-state.ts");
    const read = () => [document.getElementById("status")!.textContent, document.getElementById("save")!.getAttribute("aria-label")];
    const rows: (string | null)[][] = [];
    for (const [dirty, bound, text] of [[true, false], [false, true], [true, true], [false, false], [true, true, "Resumed at line 4."]] as const) {
      Object.assign(pageState, { dirty, bound });
      setStatus(text);
      rows.push(read());
    }
    // A refresh keeps the message and only follows the state with Save's label.
    pageState.dirty = false;
    refreshStatus();
    rows.push(read());
    setStatus();
    rows.push(read());
    return rows;
  });
  expect(rows).toEqual([
    ["Unsaved changes", "Save unsaved changes"],
    ["Saved on your device", "Save document"],
    ["Unsaved changes", "Save unsaved changes"],
    ["Unsaved draft", "Save document"],
    ["Resumed at line 4.", "Save unsaved changes"],
    ["Resumed at line 4.", "Save document"],
    ["Saved on your device", "Save document"],
  ]);
});
