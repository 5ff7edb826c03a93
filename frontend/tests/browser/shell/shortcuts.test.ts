import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { openApp } from "./page-setup";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

/** Counts clicks on the buttons that shortcuts reach. */
async function countClicks(page: Page): Promise<() => Promise<Record<string, number>>> {
  await page.evaluate(() => {
    const counts: Record<string, number> = {};
    (window as unknown as { clicks: Record<string, number> }).clicks = counts;
    for (const id of ["save", "save-as", "open", "new", "find"]) {
      document.getElementById(id)!.addEventListener("click", () => { counts[id] = (counts[id] ?? 0) + 1; });
    }
  });
  return () => page.evaluate(() => ({ ...(window as unknown as { clicks: Record<string, number> }).clicks }));
}

function labels(page: Page) {
  return page.evaluate(() => ({
    platform: document.documentElement.dataset.platform,
    save: [document.querySelector("#save kbd")!.textContent, document.getElementById("save")!.getAttribute("aria-keyshortcuts")],
    open: [document.querySelector("#open kbd")!.textContent, document.getElementById("open")!.getAttribute("aria-keyshortcuts")],
  }));
}

test("elsewhere than a Mac, labels read Ctrl and Control+letter works from anywhere in the Writer", async () => {
  const page = await openApp(harness, { platform: "Linux x86_64" });
  expect(await labels(page)).toEqual({ platform: "other", save: ["Ctrl S", "Control+s"], open: ["Ctrl O", "Control+o"] });
  const clicks = await countClicks(page);
  for (const key of ["Control+s", "Control+Shift+S", "Control+o", "Control+n", "Control+f", "Control+Alt+s", "Meta+s"]) {
    await page.keyboard.press(key);
  }
  expect(await clicks()).toEqual({ save: 1, "save-as": 1, open: 1, new: 1, find: 1 });
});

test("on a Mac, labels read ⌘ and only Command saves", async () => {
  const page = await openApp(harness, { platform: "MacIntel" });
  expect(await labels(page)).toEqual({ platform: "mac", save: ["⌘ S", "Meta+s"], open: ["⌘ O", "Meta+o"] });
  const clicks = await countClicks(page);
  await page.keyboard.press("Control+s");
  await page.keyboard.press("Meta+s");
  expect(await clicks()).toEqual({ save: 1 });
});

test("shortcuts do nothing while a dialog is open or another workspace is shown", async () => {
  const page = await openApp(harness);
  const clicks = await countClicks(page);
  await page.evaluate(() => document.querySelector<HTMLDialogElement>("#unsaved")!.showModal());
  await page.keyboard.press("Control+s");
  await page.evaluate(() => document.querySelector<HTMLDialogElement>("#unsaved")!.close());
  await page.click("#workspace-publisher");
  await page.waitForFunction(() => document.body.dataset.workspace === "publisher");
  await page.keyboard.press("Control+s");
  expect(await clicks()).toEqual({});
  const prevented = await page.evaluate(() => {
    const event = new KeyboardEvent("keydown", { key: "s", code: "KeyS", ctrlKey: true, cancelable: true, bubbles: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  });
  expect(prevented).toBe(false);
});

test("Find leaves Read view for Source before it opens the search", async () => {
  const page = await openApp(harness);
  const calls = await page.evaluate(async () => {
    const { connectWriter } = await load("/src/page/writer-hooks.ts");
    const { pageState } = await load("/src/page/page-state.ts");
    const calls: string[] = [];
    connectWriter({ setViewMode: (mode: string) => calls.push(`view ${mode}`), find: () => calls.push("find") });
    document.getElementById("find")!.click();
    pageState.viewMode = "read";
    document.getElementById("find")!.click();
    return calls;
  });
  expect(calls).toEqual(["find", "view source", "find"]);
});
