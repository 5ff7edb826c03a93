// The driver may only take over the program when a test passes --automation.
import { expect, test } from "vitest";
import { startApp } from "./harness";

test("without --automation the program never lets WebKitWebDriver in", async () => {
  await expect(startApp({ withoutAutomationSwitch: true, sessionTimeoutMs: 8000 })).rejects.toThrow();
});
