import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../harness";
import { emitHostEvent, hostCalls, openApp, settleCall } from "../shell/page-setup";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

// The close road reads and writes the page's storage first; a busy machine may take a while.
const POLL = { timeout: 30_000 };

async function guardedCalls(page: Page): Promise<string[]> {
  return (await hostCalls(page)).map((call) => call.name);
}

function disabledStates(page: Page): Promise<Record<string, boolean>> {
  return page.evaluate(() => {
    const state = (selector: string) => document.querySelector<HTMLButtonElement>(selector)!.disabled;
    return {
      save: state("#save"), saveAs: state("#save-as"), export: state("#export"), find: state("#find"),
      mode: state('.modes [data-mode="split"]'), sidebar: state("#guarded"), workspace: state("#batch"),
    };
  });
}

test("a guarded operation drops a second one, disables the Writer header and document bar, and enables them all again", async () => {
  const page = await openApp(harness, { desktop: true });
  await page.evaluate(async () => {
    const { runGuarded } = await load("/src/page/busy-guard.ts");
    const { invokeCommand } = await load("/src/page/bridge.ts");
    const { connectWriter } = await load("/src/page/writer-hooks.ts");
    const writer: string[] = [];
    (window as unknown as { writer: string[] }).writer = writer;
    connectWriter({ freeze: (frozen: boolean) => writer.push(`freeze ${frozen}`), checkExternalChange: () => writer.push("check") });
    // A sidebar button of its own: sidebar buttons stay enabled while an operation runs.
    const button = document.createElement("button");
    button.id = "guarded";
    button.textContent = "Guarded";
    document.getElementById("writer-tools")!.append(button);
    button.addEventListener("click", () => void runGuarded(() => invokeCommand("new_document")));
    // Some other flow disabled it before the operation.
    document.querySelector<HTMLButtonElement>("#export")!.disabled = true;
  });

  await page.click("#guarded");
  await page.click("#guarded");
  await emitHostEvent(page, "request-close");
  expect(await guardedCalls(page)).toEqual(["new_document"]);
  expect(await disabledStates(page)).toEqual({
    save: true, saveAs: true, export: true, find: true, mode: true, sidebar: false, workspace: false,
  });
  const writerCalls = () => page.evaluate(() => [...(window as unknown as { writer: string[] }).writer]);
  expect(await writerCalls()).toEqual(["freeze true"]);

  await settleCall(page, 0, { value: null });
  await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled);
  expect(Object.values(await disabledStates(page)).every((disabled) => !disabled)).toBe(true);
  expect(await writerCalls()).toEqual(["freeze true", "freeze false", "check"]);

  await page.click("#guarded");
  expect(await guardedCalls(page)).toEqual(["new_document", "new_document"]);
});

test("a failure shows its text in the error banner until the next guarded operation starts", async () => {
  const page = await openApp(harness, { desktop: true });
  await emitHostEvent(page, "request-close");
  await expect.poll(async () => (await hostCalls(page)).map((call) => call.name), POLL).toEqual(["close_app"]);
  await settleCall(page, 0, { error: "Error: Error: The document is busy." });
  await page.waitForSelector("#error:not([hidden])");
  expect(await page.textContent("#error")).toBe("The document is busy.");

  await emitHostEvent(page, "request-close");
  // The banner hides when the close road's guarded operation starts; a busy machine may delay that.
  await page.waitForSelector("#error", { state: "hidden" });
  await expect.poll(async () => (await hostCalls(page)).length, POLL).toBe(2);
  await settleCall(page, 1, { value: null });
});

test("the desktop page answers the close request; a plain browser asks before leaving unsaved changes", async () => {
  const desktop = await openApp(harness, { desktop: true });
  expect(await desktop.evaluate(() => Object.keys(window.fakeHost.listeners))).toContain("request-close");

  const plain = await openApp(harness);
  expect(await plain.evaluate(async () => {
    const { invokeCommand, isDesktop, listenEvent } = await load("/src/page/bridge.ts");
    const refusal = (promise: Promise<unknown>) => promise.then(() => "sent", (error: Error) => error.message);
    return [window.quorvalexHost, isDesktop, await refusal(invokeCommand("close_app")), await refusal(listenEvent("request-open", () => {}))];
  })).toEqual([undefined, false, "This feature is available in the desktop app.", "This feature is available in the desktop app."]);
  await plain.click("#filename"); // the browser asks only after a user gesture
  const asked: string[] = [];
  plain.on("dialog", (dialog) => { asked.push(dialog.type()); void dialog.dismiss(); });
  await plain.evaluate(async () => { (await load("/src/page/page-state.ts")).pageState.dirty = true; });
  await plain.close({ runBeforeUnload: true });
  await expect.poll(() => asked, POLL).toEqual(["beforeunload"]);
});
