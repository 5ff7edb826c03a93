import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { openApp } from "./page-setup";

const SHOTS = process.env.QUORVALEX_SCREENSHOTS ?? join(tmpdir(), "quorvalex-shell-screenshots");

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
  mkdirSync(SHOTS, { recursive: true });
});
afterAll(async () => { await harness?.close(); });

/** The real editor with the welcome text, when the page has not mounted one itself. */
async function withEditor(page: Page): Promise<void> {
  // The dev server applies the style sheet from script; let its colour transitions finish.
  await page.waitForTimeout(200);
  await page.evaluate(async () => {
    if (document.querySelector("#editor .cm-editor")) return;
    const { createMarkdownEditor } = await load("/src/writer/editor/index.ts");
    const { WELCOME_TEXT } = await load("/src/shell/welcome-text.ts");
    createMarkdownEditor(document.getElementById("editor"), WELCOME_TEXT, () => {}, () => {});
  });
}

function box(page: Page, selector: string) {
  return page.evaluate((selector) => {
    const rect = document.querySelector(selector)!.getBoundingClientRect();
    return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom, width: rect.width, height: rect.height };
  }, selector);
}

describe.each([
  { width: 1240, height: 820 },
  { width: 960, height: 640 },
])("at $width × $height", (viewport) => {
  test.each(["light", "dark"])("the Writer fills the window without overflow (%s)", async (mode) => {
    const page = await openApp(harness, { viewport });
    await page.evaluate((mode) => document.documentElement.setAttribute("data-appearance-mode", mode), mode);
    await withEditor(page);
    await page.screenshot({ path: join(SHOTS, `writer-${viewport.width}x${viewport.height}-${mode}.png`) });

    expect(await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight])).toEqual([viewport.width, viewport.height]);
    const footer = await box(page, ".workspace-footer");
    const panes = await box(page, "#panes");
    const actions = await box(page, ".document-actions");
    expect(footer.bottom).toBe(viewport.height);
    expect(panes.bottom).toBe(footer.top);
    expect(panes.height).toBeGreaterThan(viewport.height / 2);
    expect(actions.right).toBeLessThanOrEqual(viewport.width);
    expect((await box(page, ".sidebar")).width).toBe(viewport.width > 1100 ? 248 : 228);
    // The tools bar keeps to one row; what does not fit waits in its "More" menu.
    const tools = await box(page, ".writer-tools");
    expect(tools.height).toBeLessThan(44);
    expect(tools.right).toBeLessThanOrEqual(viewport.width);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe(mode === "light" ? "rgb(251, 250, 247)" : "rgb(32, 38, 33)");
  });
});

// Side by side wherever each pane keeps room to write; stacked only in a narrow, tall window.
test.each([
  { width: 1240, height: 820, stacked: false },
  { width: 960, height: 640, stacked: false },
  { width: 960, height: 1000, stacked: true },
])("Split at $width × $height stacks its panes: $stacked", async ({ width, height, stacked }) => {
  const page = await openApp(harness, { viewport: { width, height } });
  await page.evaluate(() => {
    document.getElementById("panes")!.dataset.mode = "split";
    document.getElementById("preview")!.hidden = false;
  });
  const editor = await box(page, "#editor");
  const preview = await box(page, "#preview");
  if (stacked) expect([preview.left, preview.top > editor.bottom, editor.height > 300]).toEqual([editor.left, true, true]);
  else expect([preview.top, preview.left > editor.right, editor.width > 300]).toEqual([editor.top, true, true]);
});

test("the hidden attribute wins over every display rule, and a busy button shows progress", async () => {
  const page = await openApp(harness);
  const styles = await page.evaluate(() => {
    const external = document.getElementById("external")!;
    const display = getComputedStyle(external).display;
    external.hidden = false;
    const shown = getComputedStyle(external).display;
    const batch = document.getElementById("batch")!;
    batch.setAttribute("aria-busy", "true");
    return { display, shown, cursor: getComputedStyle(batch).cursor };
  });
  expect(styles).toEqual({ display: "none", shown: "flex", cursor: "progress" });
});

test("focus mode hides the sidebar, the workspace label and the document bar", async () => {
  const page = await openApp(harness);
  await page.click("#focus");
  for (const selector of [".sidebar", "#writer-workspace .workspace-label", ".document-meta"]) {
    expect(await page.isHidden(selector)).toBe(true);
  }
  expect((await box(page, "#writer-workspace")).width).toBe(1240);
  await withEditor(page);
  await page.screenshot({ path: join(SHOTS, "writer-focus-1240x820.png") });
});

test.each(["batch", "workspace-publisher"])("the %s workspace fits the window", async (button) => {
  const page = await openApp(harness);
  await page.click(`#${button}`);
  await page.waitForFunction(() => document.body.dataset.workspace !== "writer");
  await page.waitForTimeout(200);
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(1240);
  await page.screenshot({ path: join(SHOTS, `${button}-1240x820.png`) });
});

test("the Export dialog", async () => {
  const page = await openApp(harness);
  await page.evaluate(() => document.querySelector<HTMLDialogElement>("#export-dialog")!.showModal());
  expect((await box(page, "#export-dialog")).width).toBe(460);
  await page.screenshot({ path: join(SHOTS, "export-dialog-1240x820.png") });
});
