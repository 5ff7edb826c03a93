import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { choose, hold, idle, job, message, openPublisher, release, reply, requests, standing } from "./publisher-page";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

async function withJobs(page: Page, ...jobs: unknown[]): Promise<void> {
  await standing(page, "list", { value: jobs });
  await page.click("#publish-refresh");
  await idle(page);
}

const withReference = (stored: ReturnType<typeof job>, reference: string): ReturnType<typeof job> =>
  ({ ...stored, deliveries: stored.deliveries.map((delivery) => ({ ...delivery, remote_id: reference })) });

const buttonsOf = (page: Page, article = 0) =>
  page.$$eval(".publish-job", (articles, index) => [...articles[index]!.querySelectorAll("button")].map((b) => b.textContent), article);

test("a run of simulations sends nothing to confirm, runs one delivery per request and reports", async () => {
  const page = await openPublisher(harness);
  const queued = job("j1", [["ghost", "simulation", "queued"], ["linkedin", "assisted", "queued"]]);
  await withJobs(page, queued);
  const afterFirst = job("j1", [["ghost", "simulation", "simulated"], ["linkedin", "assisted", "queued"]]);
  const afterSecond = job("j1", [["ghost", "simulation", "simulated"], ["linkedin", "assisted", "needs_review"]]);
  await reply(page, "run_next", { value: afterFirst }, { value: afterSecond });
  await page.click("text=Run queued deliveries");
  await idle(page);
  const runs = await requests(page, "run_next");
  expect(runs).toHaveLength(2);
  expect(runs[0]).toMatchObject({ op: "run_next", id: "j1", confirmed: false, network: { mode: "system", overrides: {} } });
  expect(await page.isVisible("#publish-confirm")).toBe(false);
  expect(await message(page)).toEqual({ text: "Job processed. Review the platform results below.", role: "status" });
  expect(await page.isHidden("#publish-stop")).toBe(true);
});

test("a remote run asks first: Cancel or Escape sends nothing; Send confirms every request with fresh credentials", async () => {
  const page = await openPublisher(harness);
  await choose(page, "webhook", "webhook");
  await page.fill("#publish-webhook-site", "https://hooks.example/a");
  await page.fill("#publish-webhook-secret", " first ");
  await page.click("text=Add another Webhook");
  await page.locator(".publish-webhook-endpoint").nth(1).fill(" https://hooks.example/a ");
  await page.locator(".publish-webhook-row").nth(1).locator('input[type="password"]').fill(" later secret ");
  const queued = job("j2", [["webhook", "webhook", "queued", "https://hooks.example/a"], ["ghost", "simulation", "queued"]], "Launch");
  await withJobs(page, queued);

  await page.click("text=Run queued deliveries");
  await page.waitForSelector("#publish-confirm[open]");
  expect(await page.textContent("#publish-confirm-title")).toBe("Send queued content?");
  expect(await page.textContent("#publish-confirm-send")).toBe("Send content");
  expect(await page.textContent("#publish-confirm-summary")).toBe("Launch — Webhook (https://hooks.example/a)");
  expect(await page.$$eval("#publish-confirm-checks li", (items) => items.map((item) => item.textContent))).toContain(
    "Webhook: accepted is not published. Check the destination receipt before retrying.");
  await page.click("#publish-confirm-cancel");
  await idle(page);
  await page.click("text=Run queued deliveries");
  await page.waitForSelector("#publish-confirm[open]");
  await page.keyboard.press("Escape");
  await idle(page);
  expect(await requests(page, "run_next")).toEqual([]);
  expect(await page.isVisible("#publish-confirm")).toBe(false);

  const accepted = job("j2", [["webhook", "webhook", "accepted", "https://hooks.example/a"], ["ghost", "simulation", "queued"]], "Launch");
  const done = job("j2", [["webhook", "webhook", "accepted", "https://hooks.example/a"], ["ghost", "simulation", "simulated"]], "Launch");
  await reply(page, "run_next", { value: accepted }, { value: done });
  await page.click("text=Run queued deliveries");
  await page.click("#publish-confirm-send");
  await idle(page);
  const runs = await requests(page, "run_next");
  expect(runs.map((run) => run.confirmed)).toEqual([true, true]);
  expect(runs[0]!.credentials).toEqual({
    wordpress: "", wechat: "", ghost: "", devto: "", hashnode: "",
    webhook_secrets: { "https://hooks.example/a": " later secret " },
  });
});

test("Stop after current delivery leaves the later deliveries queued", async () => {
  const page = await openPublisher(harness);
  const three = (statuses: string[]) => job("j3", statuses.map((status, i) => [["ghost", "devto", "x"][i]!, "simulation", status] as [string, string, string]));
  await withJobs(page, three(["queued", "queued", "queued"]));
  await hold(page, "run_next");
  await reply(page, "run_next", { value: three(["simulated", "queued", "queued"]) });
  await page.click("text=Run queued deliveries");
  await page.waitForSelector("#publish-stop:not([hidden])");
  // The delivery in flight shows as sending in the table and on its card.
  expect(await page.$$eval(".publish-results tbody tr td:nth-child(3)", (cells) => cells.map((cell) => cell.textContent)))
    .toEqual(["Sending", "Queued", "Queued"]);
  expect(await page.isEnabled("#publish-stop")).toBe(true);
  await page.click("#publish-stop");
  await release(page, "run_next");
  await idle(page);
  expect(await requests(page, "run_next")).toHaveLength(1);
  expect(await message(page)).toMatchObject({ text: "Stopped. Remaining deliveries stay queued." });
  expect(await page.isHidden("#publish-stop")).toBe(true);
});

test("each status offers its own actions, guidance and progress", async () => {
  const page = await openPublisher(harness);
  await withJobs(page,
    job("u", [["webhook", "webhook", "unknown", "https://hooks.example/u"]]),
    job("a", [["webhook", "webhook", "accepted", "https://hooks.example/a"], ["ghost", "draft", "failed"]]),
    job("r", [["linkedin", "assisted", "needs_review"], ["ghost", "simulation", "cancelled"]]));
  const common = ["Copy Markdown", "Copy formatted content", "Copy HTML source"];
  expect(await buttonsOf(page, 0)).toEqual([...common, "Check destination status", "I checked the platform"]);
  expect(await buttonsOf(page, 1)).toEqual([...common, "Check destination status", "I checked the platform", "Open platform editor", "Requeue delivery"]);
  expect(await buttonsOf(page, 2)).toEqual([...common, "Archive record", "Open platform editor", "Mark reviewed", "Open platform editor", "Requeue delivery"]);
  expect(await page.locator(".publish-job").nth(1).locator(".publish-results tbody tr").first().locator("td").allTextContents())
    .toEqual(["Webhook · https://hooks.example/a", "Send to Webhook", "Accepted - publication not confirmed", "-"]);
  expect(await page.locator(".publish-job").nth(2).getByText("2 of 2 destinations processed. Review outcomes below.").count()).toBe(1);

  // A status check asks in its own words and polls the one delivery.
  await reply(page, "poll", { value: {} });
  await page.locator(".publish-job").first().getByText("Check destination status").click();
  await page.waitForSelector("#publish-confirm[open]");
  expect(await page.textContent("#publish-confirm-title")).toBe("Check destination status?");
  expect(await page.textContent("#publish-confirm-summary")).toBe("Job u — Webhook (https://hooks.example/u)");
  expect(await page.$$eval("#publish-confirm-checks li", (items) => items.length)).toBe(0);
  await page.click("#publish-confirm-send");
  await idle(page);
  expect(await requests(page, "poll")).toEqual([expect.objectContaining({ op: "poll", id: "u", index: 0, confirmed: true })]);
});

test("an accepted delivery can be marked checked, after which its job can be archived", async () => {
  const page = await openPublisher(harness);
  const accepted = withReference(job("a", [["webhook", "webhook", "accepted", "https://hooks.example/a"]]), "r-1");
  const reviewed = withReference(job("a", [["webhook", "webhook", "reviewed", "https://hooks.example/a"]]), "r-1");
  await withJobs(page, accepted);
  await standing(page, "list", { value: [reviewed] });
  await reply(page, "reviewed", { value: reviewed });
  await page.getByText("I checked the platform").click();
  await idle(page);
  expect(await requests(page, "reviewed")).toEqual([{ op: "reviewed", id: "a", index: 0 }]);
  expect(await buttonsOf(page)).toContain("Archive record");
  // A delivery without a reference shows "-", also when the reference is empty text.
  await withJobs(page, withReference(reviewed, ""));
  expect(await page.textContent(".publish-results tbody td:nth-child(4)")).toBe("-");
});

test("a failed action reloads the history and shows its own failure, also when the reload fails too", async () => {
  const page = await openPublisher(harness);
  const failed = job("f", [["ghost", "draft", "failed"], ["x", "simulation", "queued"]]);
  await withJobs(page, failed);
  const before = (await requests(page, "list")).length;
  for (const [text, op] of [["Requeue delivery", "retry"], ["Cancel queued", "cancel"]] as const) {
    await reply(page, op, { error: "Publishing job was not found." });
    await page.getByText(text).click();
    await idle(page);
    expect(await message(page)).toEqual({ text: "Publishing job was not found.", role: "alert" });
  }
  expect((await requests(page, "list")).length).toBe(before + 2);

  await reply(page, "run_next", { error: "Publisher is busy. Try again shortly." });
  await reply(page, "list", { error: "Could not read publishing history." });
  await page.getByText("Run queued deliveries").click();
  await idle(page);
  expect(await message(page)).toEqual({ text: "Publisher is busy. Try again shortly.", role: "alert" });
  expect(await page.isHidden("#publish-stop")).toBe(true);
  expect((await requests(page, "list")).length).toBe(before + 3);

  const settled = job("s", [["ghost", "simulation", "simulated"]]);
  await withJobs(page, settled);
  await reply(page, "archive", { error: "Resolve or cancel pending deliveries before archiving." });
  await page.getByText("Archive record").click();
  await idle(page);
  expect(await message(page)).toEqual({ text: "Resolve or cancel pending deliveries before archiving.", role: "alert" });
  expect((await requests(page, "list")).length).toBe(before + 5);
  expect((await requests(page)).filter((request) => ["retry", "cancel", "archive"].includes(String(request.op)))).toEqual([
    { op: "retry", id: "f", index: 0 },
    { op: "cancel", id: "f" },
    { op: "archive", id: "s" },
  ]);
});

test("focus comes back to the re-rendered button with the same place and text, else to Refresh history", async () => {
  const page = await openPublisher(harness);
  const before = job("m", [["linkedin", "assisted", "needs_review"], ["x", "assisted", "needs_review"]]);
  const after = job("m", [["linkedin", "assisted", "reviewed"], ["x", "assisted", "needs_review"]]);
  await withJobs(page, before);
  await page.locator(".publish-job").getByText("Copy Markdown").focus();
  await page.keyboard.press("Enter");
  await idle(page);
  await page.waitForFunction(() => (document.activeElement as HTMLElement).dataset.focusKey === "m:0:Copy Markdown");

  await standing(page, "list", { value: [after] });
  await reply(page, "reviewed", { value: after });
  await page.locator(".publish-job").getByText("Mark reviewed").first().focus();
  await page.keyboard.press("Enter");
  await idle(page);
  expect(await requests(page, "reviewed")).toEqual([{ op: "reviewed", id: "m", index: 0 }]);
  // The second delivery's button moved up one place, so it is not the same button.
  await page.waitForFunction(() => document.activeElement?.id === "publish-refresh");
});

test("someone who moves on to a field while an action runs keeps the focus and every key there when it ends", async () => {
  const page = await openPublisher(harness);
  const before = job("m", [["linkedin", "assisted", "needs_review"]]);
  const after = job("m", [["linkedin", "assisted", "reviewed"]]);
  await withJobs(page, before);
  await standing(page, "list", { value: [after] });
  await reply(page, "reviewed", { value: after });
  await hold(page, "reviewed");
  await page.locator(".publish-job").getByText("Mark reviewed").first().focus();
  await page.keyboard.press("Enter");
  await page.focus("#publish-title");
  await page.keyboard.type("Ab");
  await release(page, "reviewed");
  await idle(page);
  // Past the frame in which focus would be given back.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.keyboard.type("cd");
  expect(await page.evaluate(() => [document.activeElement?.id, document.querySelector<HTMLInputElement>("#publish-title")!.value]))
    .toEqual(["publish-title", expect.stringContaining("Abcd")]);
});

test("copies put the snapshot, its HTML or both on the clipboard inside the click; titles and content stay text", async () => {
  const page = await openPublisher(harness);
  const hostile = job("c", [["ghost", "simulation", "simulated"]], "<img src=x onerror=alert(1)>");
  await withJobs(page, hostile);
  expect(await page.textContent(".publish-job h3")).toBe("<img src=x onerror=alert(1)>");
  expect(await page.locator(".publish-job img").count()).toBe(0);
  await standing(page, "prepare", { value: { html: "<h1>Body</h1>", markdown: "# Body" } });
  await page.click("text=Copy formatted content");
  await idle(page);
  await page.click("text=Copy HTML source");
  await idle(page);
  expect(await message(page)).toMatchObject({ text: "HTML source copied." });
  await page.locator(".publish-job").getByText("Copy Markdown").click();
  await idle(page);
  // The card's copy checks the form's Markdown with the engine first, inside the same click.
  await page.fill("#publish-markdown", "Card text");
  await choose(page, "x", "assisted");
  await page.locator("#publish-x-assisted").getByText("Copy Markdown").click();
  await idle(page);
  expect(await message(page)).toMatchObject({ text: "Markdown copied. Paste it into the platform editor." });
  expect(await page.evaluate(() => window.engine.clipboard)).toEqual([
    { "text/html": "<h1>Body</h1>", "text/plain": "# Body" },
    { "text/plain": "<h1>Body</h1>" },
    { "text/plain": "# Body" },
    { "text/plain": "Card text" },
  ]);
  // A refused prepare copies nothing and says why.
  await standing(page, "prepare", { error: "Content exceeds 256 KiB." });
  await page.click("text=Copy HTML source");
  await idle(page);
  expect(await message(page)).toEqual({ text: "Content exceeds 256 KiB.", role: "alert" });
  expect(await page.evaluate(() => window.engine.clipboard.length)).toBe(4);
});
