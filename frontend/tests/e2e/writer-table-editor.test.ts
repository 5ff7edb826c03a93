// The table editor in the real program: a cell edited in the dialog changes the Markdown
// in the editor and the table in the preview.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startApp, waitFor, type App } from "./harness";
import { writerText } from "./writer-text";

let app: App;
let files: string;

beforeAll(async () => {
  files = await mkdtemp(join(tmpdir(), "quorvalex-table-"));
  const doc = join(files, "table.md");
  await writeFile(doc, "| Fruit | Count |\n| --- | ---: |\n| pear | 1 |\n\nAfter the table.\n");
  app = await startApp({ args: [doc] });
});
afterAll(async () => {
  await app?.stop();
  await rm(files, { recursive: true, force: true });
});

const editorText = () => writerText(app);

test("a cell edited in the table editor reaches the Markdown and the preview", async () => {
  await waitFor(() => app.execute<boolean>(() => document.getElementById("filename")?.textContent === "table.md"), "the document");
  await app.click('.modes button[data-mode="split"]');
  await app.click("#writer-table");
  await waitFor(() => app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("dialog.table-editor")!.open), "the dialog");
  expect(await app.execute<string>(() => document.getElementById("table-editor-title")!.textContent)).toBe("Edit Markdown table");

  // Typed as keys at the end of the cell's text.
  await app.type('textarea[aria-label="Row 2, column 1"]', " plum | kiwi");
  await app.click("dialog.table-editor button.primary");
  await waitFor(async () => (await editorText()).includes("plum"), "the edited Markdown");
  expect(await editorText()).toBe("| Fruit | Count |\n| --- | ---: |\n| pear plum \\| kiwi | 1 |\n\nAfter the table.\n");
  const cell = await waitFor(
    () => app.execute<string | false>(() => {
      const text = document.querySelector("#preview td")?.textContent ?? "";
      return text.includes("plum") && text;
    }),
    "the edited preview",
    30_000,
  );
  expect(cell).toBe("pear plum | kiwi");
  await app.screenshot("writer-table-editor");
});
