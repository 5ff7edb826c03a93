import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "./harness";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

test("page modules load through the dev server", async () => {
  const page = await harness.open();
  const title = await page.evaluate(async () => {
    const probe = await load("/tests/browser/fixtures/probe.ts");
    return [document.title, probe.typed];
  });
  expect(title).toEqual(["test page", 42]);
});
