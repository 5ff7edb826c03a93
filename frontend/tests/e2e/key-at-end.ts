// Opens a file in the real program, types a key at its end and saves: the saved file must be the
// text with the key after it. Every step waits on the page, so a window that froze fails by its limit.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect } from "vitest";
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";

const textOf = (app: App, id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);

/** Puts the caret at the text's end with the editor's own key binding. */
const caretToEnd = (app: App) => app.execute(() => {
  const content = document.querySelector<HTMLElement>("#editor .cm-content")!;
  content.focus();
  content.dispatchEvent(new KeyboardEvent("keydown", { key: "End", code: "End", ctrlKey: true, bubbles: true, cancelable: true }));
});

export async function typeAtEndAndSave(app: App, portal: FakePortal, files: string, name: string, text: string): Promise<void> {
  const file = join(files, name);
  await writeFile(file, text);
  await portal.answer([file]);
  await app.click("#open");
  await waitFor(async () => (await textOf(app, "filename")) === name, "the document", 120_000);
  await caretToEnd(app);
  await app.press("z");
  await waitFor(async () => (await textOf(app, "status")) === "Unsaved changes", "the key in the text", 120_000);
  await app.type("#editor .cm-content", "\uE009s\uE000");
  await waitFor(async () => (await textOf(app, "status")) === "Saved on your device", "the save", 120_000);
  const saved = await readFile(file, "utf8");
  expect(saved.length).toBe(text.length + 1);
  expect(saved === `${text}z`).toBe(true);
}
