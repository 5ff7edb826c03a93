import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page, Route } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { openApp } from "./page-setup";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const CONVERTER_CHUNK = "**/src/convert/converter.ts*";
const PUBLISHER_CHUNK = "**/src/publisher/publisher.ts*";

/** Holds every request for a chunk until the test lets it through or fails it. */
async function holdChunk(page: Page, pattern: string) {
  const held: Route[] = [];
  let arrived: () => void = () => {};
  await page.route(pattern, (route) => { held.push(route); arrived(); });
  return {
    async next(): Promise<Route> {
      if (held.length === 0) await new Promise<void>((resolve) => { arrived = resolve; });
      return held.shift()!;
    },
  };
}

function shown(page: Page) {
  return page.evaluate(() => ({
    workspace: document.body.dataset.workspace,
    sections: ["writer-workspace", "converter-workspace", "publisher-workspace"].filter((id) => !document.getElementById(id)!.hidden),
    pressed: ["workspace-writer", "batch", "workspace-publisher"].filter((id) => document.getElementById(id)!.getAttribute("aria-pressed") === "true"),
    tools: !document.getElementById("writer-tools")!.hidden,
    busy: ["workspace-writer", "batch", "workspace-publisher"].filter((id) => document.getElementById(id)!.getAttribute("aria-busy") === "true"),
    focus: document.activeElement?.id,
  }));
}

test("the Writer is shown at start", async () => {
  const page = await openApp(harness);
  expect(await shown(page)).toMatchObject({ workspace: "writer", sections: ["writer-workspace"], pressed: ["workspace-writer"], tools: true, busy: [] });
});

test("Converter then Publisher before the Converter has loaded shows only the Publisher", async () => {
  const page = await openApp(harness);
  const converter = await holdChunk(page, CONVERTER_CHUNK);
  await page.click("#batch");
  const converterLoad = await converter.next();
  expect(await page.getAttribute("#batch", "aria-busy")).toBe("true");

  await page.click("#workspace-publisher");
  await page.waitForFunction(() => document.body.dataset.workspace === "publisher");
  await converterLoad.continue();
  await page.waitForFunction(() => document.getElementById("batch")!.getAttribute("aria-busy") === "false");
  expect(await shown(page)).toEqual({
    workspace: "publisher", sections: ["publisher-workspace"], pressed: ["workspace-publisher"], tools: false, busy: [], focus: "publisher-title",
  });
});

test("the Converter's close button during a Publisher load leaves the Writer shown", async () => {
  const page = await openApp(harness);
  const publisher = await holdChunk(page, PUBLISHER_CHUNK);
  await page.click("#workspace-publisher");
  const publisherLoad = await publisher.next();
  await page.evaluate(() => document.getElementById("batch-close")!.click());
  await publisherLoad.continue();
  await page.waitForFunction(() => document.getElementById("workspace-publisher")!.getAttribute("aria-busy") === "false");
  expect(await shown(page)).toMatchObject({ workspace: "writer", sections: ["writer-workspace"], tools: true, focus: "workspace-writer" });
});

test("a failed load keeps the Writer, shows the failure, and the next click loads again", async () => {
  const page = await openApp(harness);
  const converter = await holdChunk(page, CONVERTER_CHUNK);
  await page.click("#batch");
  await (await converter.next()).abort();
  await page.waitForSelector("#error:not([hidden])");
  expect(await page.textContent("#error")).not.toBe("");
  expect(await shown(page)).toMatchObject({ workspace: "writer", busy: [] });

  await page.click("#batch");
  await (await converter.next()).continue();
  await page.waitForFunction(() => document.body.dataset.workspace === "converter");
  expect(await shown(page)).toMatchObject({ sections: ["converter-workspace"], pressed: ["batch"], tools: false, focus: "batch-title" });
});

test("leaving the Writer ends focus mode; Escape ends it too", async () => {
  const page = await openApp(harness);
  await page.click("#focus");
  expect(await page.evaluate(() => [document.body.classList.contains("focused"), document.getElementById("focus")!.textContent])).toEqual([true, "Exit focus"]);
  expect(await page.isHidden(".sidebar")).toBe(true);
  await page.keyboard.press("Escape");
  expect(await page.evaluate(() => [document.body.classList.contains("focused"), document.getElementById("focus")!.textContent])).toEqual([false, "Focus"]);

  await page.click("#focus");
  await page.evaluate(() => document.getElementById("batch")!.click());
  await page.waitForFunction(() => document.body.dataset.workspace === "converter");
  expect(await page.evaluate(() => [document.body.classList.contains("focused"), document.getElementById("focus")!.textContent])).toEqual([false, "Focus"]);
});

test("preview headings named like the workspaces and their titles do not stand in for them", async () => {
  const page = await openApp(harness);
  await page.click('.modes button[data-mode="split"]');
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.insertText("# Converter workspace\n\n# Batch title\n\n# Publisher workspace\n\n# Publisher title\n");
  const ids = ["converter-workspace", "batch-title", "publisher-workspace", "publisher-title"];
  await page.waitForFunction((ids) => ids.every((id) => document.querySelector(`#preview [id="doc:${id}"]`) !== null), ids);

  const real = (section: string, title: string) =>
    page.evaluate(([section, title]) => ({
      shown: !document.querySelector<HTMLElement>(`main#${section}`)!.hidden,
      focused: document.activeElement === document.querySelector(`main#${section} #${title}`),
      headingsShown: [...document.querySelectorAll<HTMLElement>("#preview h1")].every((h) => !h.hidden),
    }), [section, title]);
  await page.click("#batch");
  await page.waitForFunction(() => document.body.dataset.workspace === "converter");
  expect(await real("converter-workspace", "batch-title")).toEqual({ shown: true, focused: true, headingsShown: true });
  await page.click("#workspace-publisher");
  await page.waitForFunction(() => document.body.dataset.workspace === "publisher");
  expect(await real("publisher-workspace", "publisher-title")).toEqual({ shown: true, focused: true, headingsShown: true });
  expect(await page.evaluate(() => document.querySelector<HTMLElement>("main#converter-workspace")!.hidden)).toBe(true);
});
