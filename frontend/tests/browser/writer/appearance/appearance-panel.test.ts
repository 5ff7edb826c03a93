import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";
import { openWriter } from "../writer-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const STORE_KEY = "quorvalex-appearance-v1";

function rootState(page: Page) {
  return page.evaluate((key) => {
    const root = document.documentElement;
    return {
      mode: root.dataset.appearanceMode,
      skin: root.dataset.appearanceSkin,
      writerSize: root.style.getPropertyValue("--writer-font-size"),
      readerSize: root.style.getPropertyValue("--reader-font-size"),
      background: getComputedStyle(document.body).backgroundColor,
      stored: localStorage.getItem(key),
      status: document.querySelector(".appearance-status")?.textContent,
    };
  }, STORE_KEY);
}

test("a stored object is cleaned at start and written back; invalid values fall back alone", async () => {
  const page = await openWriter(harness);
  await page.evaluate((key) => localStorage.setItem(key, JSON.stringify({ size: "16", mode: "dark", spacing: 2, skin: "harbor" })), STORE_KEY);
  await page.reload();
  await page.waitForSelector(".writer-preferences");
  const state = await rootState(page);
  expect(state).toMatchObject({ mode: "dark", skin: "harbor", writerSize: "15px", readerSize: "18px", status: "Preview: Harbor · Dark" });
  expect(state.stored).toBe('{"size":"15","writerFont":"mono","readerFont":"serif","width":"680","spacing":"1.8","mode":"dark","skin":"harbor"}');
});

test("choices apply at once and persist; Escape and a press outside close the panel", async () => {
  const page = await openWriter(harness);
  await page.click(".writer-preferences > summary");
  expect(await page.getAttribute(".writer-preferences", "class")).toContain("is-open");
  await page.click('button[aria-label="Ember: Warm terracotta"]');
  await page.selectOption("select >> nth=0", "21");
  expect(await page.getAttribute('button[aria-label="Ember: Warm terracotta"]', "aria-pressed")).toBe("true");
  const state = await rootState(page);
  expect(state).toMatchObject({ skin: "ember", writerSize: "21px", readerSize: "24px" });
  expect(JSON.parse(state.stored!)).toMatchObject({ size: "21", skin: "ember" });

  await page.keyboard.press("Escape");
  expect(await page.evaluate(() => document.querySelector<HTMLDetailsElement>(".writer-preferences")!.open)).toBe(false);
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Appearance");

  await page.click(".writer-preferences > summary");
  await page.mouse.click(600, 500);
  expect(await page.evaluate(() => document.querySelector<HTMLDetailsElement>(".writer-preferences")!.open)).toBe(false);
});

test("System follows the desktop's colour preference as it changes", async () => {
  const page = await openWriter(harness);
  await page.emulateMedia({ colorScheme: "light" });
  await page.click(".writer-preferences > summary");
  await page.click('button[aria-label="System color mode"]');
  const light = (await rootState(page)).background;
  await page.emulateMedia({ colorScheme: "dark" });
  const dark = (await rootState(page)).background;
  expect(light).toBe("rgb(251, 250, 247)");
  expect(dark).toBe("rgb(32, 38, 33)");
  await page.click('button[aria-label="Light color mode"]');
  expect((await rootState(page)).background).toBe(light);
});
