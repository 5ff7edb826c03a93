// The real program shows the page's frame: its skeleton, its style sheet and the lazily
// loaded workspaces, under the host's policy. Screenshots land beside the other e2e ones.
import { afterAll, beforeAll, expect, test } from "vitest";
import { showWorkspace, startApp, waitFor, type App } from "./harness";

let app: App;
beforeAll(async () => {
  app = await startApp();
  await waitFor(() => app.execute<boolean>(() => document.body.dataset.workspace === "writer"), "the shell to start");
});
afterAll(async () => {
  await app?.stop();
});

test("the Writer frame fills the 1240 × 820 window, light and dark", async () => {
  const frame = await app.execute<Record<string, unknown>>(() => ({
    size: [window.innerWidth, window.innerHeight],
    title: document.title,
    status: document.getElementById("status")!.textContent,
    label: document.querySelector("#save kbd")!.textContent,
    background: getComputedStyle(document.body).backgroundColor,
    sidebar: document.querySelector(".sidebar")!.getBoundingClientRect().width,
    footerBottom: document.querySelector(".workspace-footer")!.getBoundingClientRect().bottom,
  }));
  expect(frame).toEqual({
    size: [1240, 820], title: "Quorvalex", status: "Unsaved draft", label: "Ctrl S",
    background: "rgb(251, 250, 247)", sidebar: 248, footerBottom: 820,
  });
  await app.screenshot("shell-writer-1240x820-light");

  await app.execute(() => document.documentElement.setAttribute("data-appearance-mode", "dark"));
  expect(await app.execute<string>(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(32, 38, 33)");
  await app.screenshot("shell-writer-1240x820-dark");
  await app.execute(() => document.documentElement.setAttribute("data-appearance-mode", "light"));
});

test("the Converter and Publisher chunks load from the embedded assets", async () => {
  await showWorkspace(app, "converter");
  await app.screenshot("shell-converter-1240x820");
  await showWorkspace(app, "publisher");
  expect(await app.execute<boolean>(() => document.getElementById("error")!.hidden)).toBe(true);
  await showWorkspace(app, "writer");
});
