// Markdown shapes that once froze the Writer, in the real program: each opens, takes a key at its
// end and is saved with it. Every step waits on the page, so a window that froze fails by its limit.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { hostileMarkdown } from "../tools/hostile-markdown";
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-hostile-markdown-" });

const textOf = (id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);

/** Puts the caret at the text's end with the editor's own key binding. */
const caretToEnd = () => app.execute(() => {
  const content = document.querySelector<HTMLElement>("#editor .cm-content")!;
  content.focus();
  content.dispatchEvent(new KeyboardEvent("keydown", { key: "End", code: "End", ctrlKey: true, bubbles: true, cancelable: true }));
});

test.each(hostileMarkdown())("$shape opens, takes a key at its end and is saved with it", async ({ name, text }) => {
  const file = join(files, name);
  await writeFile(file, text);
  await portal.answer([file]);
  await app.click("#open");
  await waitFor(async () => (await textOf("filename")) === name, "the document", 120_000);
  await caretToEnd();
  await app.press("z");
  await waitFor(async () => (await textOf("status")) === "Unsaved changes", "the key in the text", 120_000);
  await app.type("#editor .cm-content", "\uE009s\uE000");
  await waitFor(async () => (await textOf("status")) === "Saved on your device", "the save", 120_000);
  const saved = await readFile(file, "utf8");
  expect(saved.length).toBe(text.length + 1);
  expect(saved === `${text}z`).toBe(true);
}, 600_000);
