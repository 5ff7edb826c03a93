import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { choose, hold, idle, message, openPublisher, release, reply, requests } from "./publisher-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

test("the checked cards become targets in platform order, with trimmed settings, and queue as one snapshot", async () => {
  const page = await openPublisher(harness);
  await page.fill("#publish-title", "  Launch notes  ");
  await page.fill("#publish-markdown", "Body text\n");
  await choose(page, "hashnode", "draft");
  await page.fill("#publish-hashnode-publication", "  pub-1 ");
  await choose(page, "wordpress", "draft");
  await page.fill("#publish-wordpress-site", " https://blog.example/wp ");
  await page.fill("#publish-wordpress-user", " editor ");
  await choose(page, "wechat", "assisted");
  await choose(page, "webhook", "webhook");
  await page.fill("#publish-webhook-site", " https://hooks.example/a ");
  await page.click("text=Add another Webhook");
  await page.locator(".publish-webhook-endpoint").nth(1).fill("https://hooks.example/b");
  // An unchecked card with settings is not a target.
  await page.evaluate(() => {
    const site = document.querySelector<HTMLInputElement>("#publish-ghost-site")!;
    site.value = "https://ghost.example";
    site.dispatchEvent(new Event("input", { bubbles: true }));
  });

  expect(await page.textContent("#publish-ready-hint")).toBe("Ready to queue for the selected destinations.");
  await reply(page, "submit", { value: {} });
  await page.click("#publish-queue");
  await idle(page);
  const [submit] = await requests(page, "submit");
  const submission = submit!.submission as Record<string, unknown>;
  expect(submission.id).toMatch(/^[0-9a-f-]{36}$/);
  expect(submission).toMatchObject({
    title: "Launch notes",
    markdown: "Body text\n",
    targets: [
      { platform: "wordpress", mode: "draft", endpoint: "https://blog.example/wp", username: "editor", thumbnail: "" },
      { platform: "wechat", mode: "assisted", endpoint: "", username: "", thumbnail: "" },
      { platform: "webhook", mode: "webhook", endpoint: "https://hooks.example/a", username: "", thumbnail: "" },
      { platform: "webhook", mode: "webhook", endpoint: "https://hooks.example/b", username: "", thumbnail: "" },
      { platform: "hashnode", mode: "draft", endpoint: "", username: "pub-1", thumbnail: "" },
    ],
  });
  expect(await message(page)).toEqual({ text: "Snapshot queued. Run it in step 4 when ready.", role: "status" });
  expect(await requests(page, "list")).toHaveLength(2);

  // Queueing again sends a new snapshot with a new id.
  await reply(page, "submit", { value: {} });
  await page.click("#publish-queue");
  await idle(page);
  const ids = (await requests(page, "submit")).map((request) => (request.submission as { id: string }).id);
  expect(new Set(ids).size).toBe(2);
});

test("cards show the settings, checklist and assisted section that their mode needs, and their state", async () => {
  const page = await openPublisher(harness);
  const visible = (id: string) => page.isVisible(id);
  expect(await page.textContent("#publish-wordpress-state")).toBe("Select to configure");
  expect(await visible("#publish-wordpress-mode")).toBe(false);
  await choose(page, "wordpress", "simulation");
  expect(await page.textContent("#publish-wordpress-state")).toBe("Simulation only. Nothing will be sent.");
  expect(await visible("#publish-wordpress-settings")).toBe(false);

  await page.selectOption("#publish-wordpress-mode", "assisted");
  expect(await page.textContent("#publish-wordpress-state")).toBe("Finish publishing in the platform editor.");
  expect(await visible("#publish-wordpress-site")).toBe(true);
  expect(await visible("#publish-wordpress-user")).toBe(false);
  expect(await visible("#publish-wordpress-settings .publish-checklist")).toBe(false);
  expect(await visible("#publish-wordpress-assisted")).toBe(true);

  await page.selectOption("#publish-wordpress-mode", "draft");
  expect(await visible("#publish-wordpress-assisted")).toBe(false);
  expect(await visible("#publish-wordpress-user")).toBe(true);
  expect(await page.textContent("#publish-wordpress-state")).toBe("Setup required. Enter your destination settings below.");
  for (const [field, value] of [["site", "https://blog.example"], ["user", "me"], ["secret", "app pass"]]) {
    await page.fill(`#publish-wordpress-${field}`, value!);
  }
  expect(await page.textContent("#publish-wordpress-state")).toBe("Settings entered. Connection not verified.");
  expect(await page.textContent(".publish-group > summary")).toBe("Automatic delivery platforms · 5 — 1 selected");

  // The assisted editor button opens the user's own site.
  await page.selectOption("#publish-wordpress-mode", "assisted");
  await page.click("#publish-wordpress-assisted >> text=Open platform editor");
  await expect.poll(() => page.evaluate(() => window.engine.commands)).toEqual([
    { name: "publisher_open_editor", args: { platform: "wordpress", endpoint: "https://blog.example" } },
  ]);
  // Secrets are password fields that the browser is asked not to remember.
  expect(await page.getAttribute("#publish-wordpress-secret", "type")).toBe("password");
  expect(await page.getAttribute("#publish-wordpress-secret", "autocomplete")).toBe("off");
});

test("webhook rows: at most 20, the last one stays, and the first row carries the ids", async () => {
  const page = await openPublisher(harness);
  await choose(page, "webhook", "webhook");
  for (let i = 0; i < 25; i++) await page.click("text=Add another Webhook");
  expect(await page.locator(".publish-webhook-row").count()).toBe(20);
  await page.locator(".publish-webhook-endpoint").nth(1).fill("https://second.example");
  await page.locator(".publish-webhook-row").first().locator("text=Remove").click();
  expect(await page.inputValue("#publish-webhook-site")).toBe("https://second.example");
  while ((await page.locator(".publish-webhook-row").count()) > 1) {
    await page.locator(".publish-webhook-row").first().locator("text=Remove").click();
  }
  await page.locator(".publish-webhook-row >> text=Remove").click();
  expect(await page.locator(".publish-webhook-row").count()).toBe(1);
  expect(await page.locator("#publish-webhook-secret").count()).toBe(1);
});

test("adding or removing a webhook row updates the checks and the queue button at once", async () => {
  const page = await openPublisher(harness);
  await page.fill("#publish-title", "T");
  await page.fill("#publish-markdown", "Body");
  await choose(page, "webhook", "webhook");
  await page.fill("#publish-webhook-site", "https://hooks.example");
  expect(await page.isEnabled("#publish-queue")).toBe(true);
  await page.click("text=Add another Webhook");
  expect(await page.isDisabled("#publish-queue")).toBe(true);
  expect(await page.textContent("#publish-ready-hint")).toBe("Resolve the publishing checks below before queueing.");
  await page.locator(".publish-webhook-endpoint").nth(1).fill("https://hooks.example/");
  expect(await page.textContent("#publish-preflight")).toContain("Webhook: choose each destination once.");
  await page.locator(".publish-webhook-row").nth(1).locator("text=Remove").click();
  expect(await page.textContent("#publish-preflight")).not.toContain("choose each destination once");
  expect(await page.isEnabled("#publish-queue")).toBe(true);
});

test("the route form reads trimmed settings, and Check route sends one probe however often it is clicked", async () => {
  const page = await openPublisher(harness);
  await page.click(".publish-network > summary");
  expect(await page.isVisible("#publish-network-proxy")).toBe(false);
  await page.selectOption("#publish-network-mode", "custom");
  await page.fill("#publish-network-proxy", " http://127.0.0.1:3128 ");
  await page.fill("#publish-network-user", " me ");
  await page.fill("#publish-network-password", " pw ");
  await hold(page, "network_check");
  await page.click("#publish-network-check");
  await page.click("#publish-network-check", { force: true });
  await page.evaluate(() => document.getElementById("publish-network-check")!.dispatchEvent(new MouseEvent("click")));
  await reply(page, "network_check", { value: { reachable: true, authorization_checked: false, http_status: 200, message: "Platform responded. Account authorization has not been checked." } });
  await release(page, "network_check");
  await idle(page);
  const sent = await requests(page, "network_check");
  expect(sent).toEqual([{
    op: "network_check",
    target: { platform: "ghost", mode: "simulation", endpoint: expect.stringMatching(/^https:\/\//), username: "", thumbnail: "" },
    network: { mode: "custom", proxy: "http://127.0.0.1:3128", username: "me", password: "pw", overrides: {} },
  }]);
  expect(await page.textContent("#publish-network-message")).toBe("Platform responded. Account authorization has not been checked.");

  // Hidden proxy fields are still read; a reply without a message reads by "reachable".
  await page.selectOption("#publish-network-mode", "direct");
  await reply(page, "network_check", { value: { reachable: false, authorization_checked: false } });
  await page.click("#publish-network-check");
  await idle(page);
  expect((await requests(page, "network_check"))[1]!.network).toMatchObject({ mode: "direct", proxy: "http://127.0.0.1:3128" });
  expect(await page.textContent("#publish-network-message")).toBe("Route check failed.");

  await reply(page, "network_check", { error: "Enter a valid custom proxy address." });
  await page.click("#publish-network-check");
  await idle(page);
  expect(await message(page)).toEqual({ text: "Enter a valid custom proxy address.", role: "alert" });
});
