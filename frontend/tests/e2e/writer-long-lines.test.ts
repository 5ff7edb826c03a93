// A line of a million characters in the real program: it opens, scrolls, takes keys and is saved
// whole. Every step waits on the page, so a window that froze on the line fails by its time limit.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-long-lines-" });

const nextFrame = () => app.execute(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
const textOf = (id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);

test.each([
  ["letters without a blank", "letters.md", "a".repeat(1_000_000)],
  ["a million blanks between two words", "blanks.md", `alpha${" ".repeat(1_000_000)}omega`],
])("a line of %s opens, scrolls, takes a key at its end and is saved byte for byte", async (_name, name, line) => {
  const file = join(files, name);
  await writeFile(file, `# Long\n\n${line}\n\nend\n`);
  await portal.answer([file]);
  await app.click("#open");
  await waitFor(async () => (await textOf("filename")) === name, "the document", 60_000);

  // Across the line and back, then to its end with the editor's own keys, from the empty line after it.
  await app.execute(() => { const scroller = document.querySelector(".cm-scroller")!; scroller.scrollLeft = scroller.scrollWidth; });
  await nextFrame();
  await app.execute(() => { document.querySelector(".cm-scroller")!.scrollLeft = 0; });
  await nextFrame();
  await app.execute(() => {
    const content = document.querySelector<HTMLElement>(".cm-content")!;
    content.focus();
    // The editor's own key bindings (a caret put into the page's selection can be overwritten as it takes the focus).
    const key = (key: string, ctrlKey = false) =>
      content.dispatchEvent(new KeyboardEvent("keydown", { key, code: key, ctrlKey, bubbles: true, cancelable: true }));
    key("End", true);
    key("ArrowUp");
    key("ArrowUp");
    key("ArrowLeft");
  });
  await app.press("z");
  await waitFor(async () => (await textOf("status")) === "Unsaved changes", "the key in the text", 60_000);

  await app.type(".cm-content", "\uE009s\uE000");
  await waitFor(async () => (await textOf("status")) === "Saved on your device", "the save", 60_000);
  const saved = await readFile(file, "utf8");
  expect(saved.length).toBe(line.length + 15);
  expect(saved.indexOf("z")).toBe(line.length + 8);
  expect(saved === `# Long\n\n${line}z\n\nend\n`).toBe(true);
});
