import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { choose, idle, message, openPublisher, requests, standing } from "./publisher-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

test("a generated version keeps its edits, warns when stale, checks its length and copies what was edited", async () => {
  const page = await openPublisher(harness);
  await standing(page, "prepare", { value: { html: "", markdown: "" } });
  await page.fill("#publish-title", "Launch");
  await page.fill("#publish-markdown", "We shipped **it**.\n\n- fast\n- small");
  await choose(page, "x", "assisted");
  const panel = page.locator("#publish-x-assisted .publish-version");
  await panel.locator("summary").click();
  const version = panel.getByLabel("x prepared version");

  await panel.getByText("Generate version").click();
  await idle(page);
  expect(await version.inputValue()).toBe("Launch\n\nWe shipped it.\n• fast\n• small");
  expect(await panel.getByRole("status").textContent()).toBe("37 characters. Advisory check: 280. Review this version before copying.");
  expect(await panel.getByRole("region", { name: "x draft text preview" }).textContent()).toBe("Launch\n\nWe shipped it.\n• fast\n• small");
  expect(await panel.locator(".publish-version-stale").isHidden()).toBe(true);

  await version.fill("My own words ".repeat(25));
  expect(await panel.getByRole("status").textContent()).toBe("325 characters. Advisory check: 280. 1 checks need review.");
  expect(await panel.getByRole("list", { name: "x publishing checks" }).textContent()).toContain("standard X post");
  await panel.getByLabel("x template").selectOption("teaser");
  expect(await panel.locator(".publish-version-stale").isVisible()).toBe(true);
  expect(await version.inputValue()).toBe("My own words ".repeat(25));

  await panel.getByText("Copy platform version").click();
  await idle(page);
  expect(await page.evaluate(() => window.engine.clipboard)).toEqual([{ "text/plain": "My own words ".repeat(25) }]);
  expect(await panel.getByRole("status").textContent()).toBe("Version copied. Paste it into the official editor, review and publish there.");
  expect((await requests(page, "prepare")).map((request) => request.markdown)).toEqual([
    "We shipped **it**.\n\n- fast\n- small", "We shipped **it**.\n\n- fast\n- small",
  ]);

  // Failures keep the text and show in the status line.
  await panel.getByText("Generate version").click();
  await idle(page);
  expect(await message(page)).toEqual({ text: "Write the introduction or discussion question before generating this version.", role: "alert" });
  await panel.getByLabel("x article link").fill("http://a.example");
  await panel.getByText("Generate version").click();
  await idle(page);
  expect((await message(page)).text).toBe("Use an HTTPS article link.");
  expect(await version.inputValue()).toBe("My own words ".repeat(25));
});

test("Copy before any generation, or a refused prepare, copies nothing", async () => {
  const page = await openPublisher(harness);
  await standing(page, "prepare", { value: { html: "", markdown: "" } });
  await choose(page, "medium", "assisted");
  const panel = page.locator("#publish-medium-assisted .publish-version");
  await panel.locator("summary").click();
  await panel.getByText("Copy platform version").click();
  await idle(page);
  expect(await message(page)).toEqual({ text: "Generate and review a version first.", role: "alert" });
  await standing(page, "prepare", { error: "Content exceeds 256 KiB." });
  await page.locator("#publish-medium-assisted").getByText("Copy Markdown").click();
  await idle(page);
  expect((await message(page)).text).toBe("Content exceeds 256 KiB.");
  expect(await page.evaluate(() => window.engine.clipboard)).toEqual([]);
});
