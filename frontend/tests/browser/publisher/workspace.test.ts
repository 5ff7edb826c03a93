import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { choose, hold, idle, message, openPublisher, release, reply, requests } from "./publisher-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const preflight = (page: import("playwright-core").Page) =>
  page.$$eval("#publish-preflight li", (items) => items.map((item) => `${item.getAttribute("data-blocking") === "true" ? "!" : ""}${item.textContent}`));

test("the ready hint and the checks follow the form; blocking checks keep the queue button off", async () => {
  const page = await openPublisher(harness);
  expect(await page.textContent("#publish-ready-hint")).toBe("Next: add a title, Markdown content, a destination.");
  expect(await page.isDisabled("#publish-queue")).toBe(true);
  await page.fill("#publish-title", "T");
  await page.fill("#publish-markdown", "Body");
  expect(await page.textContent("#publish-ready-hint")).toBe("Next: add a destination.");
  await choose(page, "wordpress", "draft");
  await page.fill("#publish-wordpress-site", "https://blog.example/?p=1");
  expect(await page.textContent("#publish-ready-hint")).toBe("Resolve the publishing checks below before queueing.");
  expect(await preflight(page)).toEqual([
    "!WordPress: enter an HTTPS destination without embedded credentials, query or fragment.",
    "!WordPress: enter the destination username.",
    "WordPress: success creates a remote draft, not a public article.",
  ]);
  expect(await page.isDisabled("#publish-queue")).toBe(true);
  await page.selectOption("#publish-wordpress-mode", "simulation");
  expect(await preflight(page)).toEqual(["WordPress: simulation sends nothing."]);
  expect(await page.isDisabled("#publish-queue")).toBe(false);
});

test("the title takes 120 code points, emoji included, and cuts only what is typed past them", async () => {
  const page = await openPublisher(harness);
  const emoji = "\u{1F680}";
  await page.fill("#publish-markdown", "Body");
  await page.fill("#publish-title", emoji.repeat(121));
  expect(await page.inputValue("#publish-title")).toBe(emoji.repeat(120));
  await page.press("#publish-title", "End");
  await page.keyboard.type("a");
  expect(await page.inputValue("#publish-title")).toBe(emoji.repeat(120));
  // Typed in the middle, the new letter is what goes.
  await page.press("#publish-title", "Home");
  await page.keyboard.type("b");
  expect(await page.inputValue("#publish-title")).toBe(emoji.repeat(120));
  expect(await preflight(page)).not.toContain("!Use a title with 1–120 characters.");

  // A longer title set by the page itself (a Writer snapshot) is left to the checks.
  await page.evaluate((title) => { document.getElementById("file")!.textContent = title; }, "x".repeat(121));
  await page.click("#publish-use-writer");
  expect(await page.inputValue("#publish-title")).toHaveLength(121);
  expect(await preflight(page)).toContain("!Use a title with 1–120 characters.");
});

test("while an action runs every button but Stop is off, a second action is dropped, and a failure is an alert", async () => {
  const page = await openPublisher(harness);
  await hold(page, "list");
  await page.click("#publish-refresh");
  await page.waitForFunction(() => document.querySelector<HTMLButtonElement>("#publish-queue")!.getAttribute("aria-busy") === "true");
  const enabled = await page.$$eval("#publisher-workspace button", (buttons) => buttons.filter((b) => !(b as HTMLButtonElement).disabled).map((b) => b.id));
  expect(enabled).toEqual(["publish-stop"]);
  await page.evaluate(() => document.getElementById("publish-network-check")!.dispatchEvent(new MouseEvent("click")));
  await reply(page, "list", { error: "Another publishing operation is running." });
  await release(page, "list");
  await idle(page);
  expect(await message(page)).toEqual({ text: "Another publishing operation is running.", role: "alert" });
  expect(await requests(page, "network_check")).toEqual([]);
  // Focus is back on the button that started the action.
  expect(await page.evaluate(() => document.activeElement?.id)).toBe("publish-refresh");
});

test("the Writer snapshot replaces the form and loses a final .md in any case", async () => {
  const page = await openPublisher(harness);
  await page.evaluate(() => { document.getElementById("file")!.textContent = "Notes.MD"; });
  await page.fill("#publish-markdown", "old");
  await page.click("#publish-use-writer");
  expect(await page.inputValue("#publish-title")).toBe("Notes");
  const writerText = await page.evaluate(() => document.querySelector(".cm-content")!.textContent);
  expect((await page.inputValue("#publish-markdown")).replace(/\n/g, "")).toBe(writerText);
  expect(await message(page)).toEqual({ text: "Writer snapshot copied. Review it before queueing.", role: "status" });
});

test("the example loads only into an empty form, with three simulations", async () => {
  const page = await openPublisher(harness);
  await choose(page, "devto", "simulation");
  await page.click("#publish-demo");
  expect(await message(page)).toMatchObject({ text: "Your current content and destinations were kept. Start with an empty publishing form to load the example." });
  expect(await page.inputValue("#publish-title")).toBe("");
  await page.uncheck("#publish-devto");
  await page.click("#publish-demo");
  expect(await page.inputValue("#publish-title")).toBe("Field notes: a route update");
  expect(await page.inputValue("#publish-markdown")).toContain("- Keep this Markdown source.");
  expect(await page.$$eval(".publish-group > summary", (s) => s.map((x) => x.textContent))).toEqual([
    "Automatic delivery platforms · 5 — 2 selected", "Assisted channels · 7 — 1 selected", "Webhooks · 1 — None selected",
  ]);
  expect(await page.textContent("#publish-linkedin-state")).toBe("Simulation only. Nothing will be sent.");
  expect(await page.evaluate(() => document.activeElement?.id)).toBe("publish-title");
  expect(await page.isDisabled("#publish-queue")).toBe(false);
  // The answer shows where the eye is: in the window, with the title field it focused.
  expect(await page.evaluate(() => ["publish-message", "publish-title"].map((id) => {
    const box = document.getElementById(id)!.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0;
  }))).toEqual([true, true]);
});

test("in a plain browser nothing can be sent and the workspace button says why", async () => {
  const page = await openPublisher(harness, { desktop: false });
  const enabled = await page.$$eval("#publisher-workspace button", (buttons) => buttons.filter((b) => !(b as HTMLButtonElement).disabled).map((b) => b.id));
  expect(enabled.sort()).toEqual(["publish-demo", "publish-paste", "publish-stop", "publish-use-writer"]);
  await page.click("#publish-demo");
  expect(await page.isDisabled("#publish-queue")).toBe(true);
  await page.click("#workspace-publisher");
  expect((await message(page)).text).toBe("Open the desktop application to queue and deliver publishing jobs.");
});

test("the steps navigation focuses each step", async () => {
  const page = await openPublisher(harness);
  await page.click(".publish-step-nav >> text=3 Review");
  expect(await page.evaluate(() => document.activeElement?.id)).toBe("publisher-step-3");
});
