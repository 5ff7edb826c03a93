// The Writer's documents through the real dialog road: the program asks the
// desktop portal (here the fake one on the private bus) from its pool threads.
import { createHash } from "node:crypto";
import { readFile, realpath, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;

const identity = (path: string) => createHash("sha256").update(path).digest("hex");

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-writer-" });

test("open through the dialog, edit, Save as a new name: mode 0600 and the Opened record in the page", async () => {
  const original = join(files, "Notes.MD");
  await writeFile(original, "# Notes\r\nfirst\r\n");
  const canonical = await realpath(original);

  await portal.answer([original]);
  expect(await app.invoke("open_document")).toEqual({
    ok: true,
    value: { name: "Notes.MD", text: "# Notes\nfirst\n", dirty: false, document_id: identity(canonical) },
  });

  const copy = join(files, "copy.md");
  await portal.answer([copy]);
  const saved = await app.invoke("save_document", { text: "# Notes\nfirst\nsecond\n", saveAs: true });
  const copyPath = await realpath(copy);
  expect(saved).toEqual({
    ok: true,
    value: { name: "copy.md", text: "# Notes\nfirst\nsecond\n", dirty: false, document_id: identity(copyPath) },
  });
  // Line endings follow the file the text came from; the original stays as it was.
  expect(await readFile(copy, "utf8")).toBe("# Notes\r\nfirst\r\nsecond\r\n");
  expect((await stat(copy)).mode & 0o777).toBe(0o600);
  expect(await readFile(original, "utf8")).toBe("# Notes\r\nfirst\r\n");
  expect(await app.invoke("document_changed")).toEqual({ ok: true, value: false });

  const [open, save] = await portal.requests();
  const [main] = await app.windows();
  expect(open?.method).toBe("OpenFile");
  expect(open?.parent_window).toBe(`x11:${Number(main!.id).toString(16)}`);
  expect(open?.options.filters).toEqual([
    ["Markdown", [[0, "*.[mM][dD]"], [0, "*.[mM][aA][rR][kK][dD][oO][wW][nN]"], [0, "*.[mM][dD][oO][wW][nN]"], [0, "*.[tT][xX][tT]"]]],
  ]);
  expect(save?.method).toBe("SaveFile");
  expect(save?.parent_window).toBe(open?.parent_window);
  expect(save?.options.current_name).toBe("Untitled.md");
  expect(save?.options.filters).toEqual([["Markdown", [[0, "*.[mM][dD]"]]]]);
});

test("a cancelled save dialog answers null and the document stays bound to its file", async () => {
  await portal.cancel();
  expect(await app.invoke("save_document", { text: "not written", saveAs: true })).toEqual({ ok: true, value: null });
  expect(await app.invoke("reload_document")).toMatchObject({ ok: true, value: { name: "copy.md", dirty: false } });
});

test("new_document while the save dialog is open answers once it closes, and the page stays responsive", async () => {
  type Host = { quorvalexHost: { invoke(name: string, args?: unknown): Promise<unknown> } };
  type Log = { __calls?: string[] };
  const before = (await portal.requests()).length;
  await app.execute(() => {
    const page = window as unknown as Host & Log;
    page.__calls = [];
    void page.quorvalexHost.invoke("save_document", { text: "kept", saveAs: true }).then((value) => page.__calls!.push(`save ${JSON.stringify(value)}`));
  });
  await waitFor(async () => (await portal.requests()).length > before, "the save dialog");
  await app.execute(() => {
    const page = window as unknown as Host & Log;
    void page.quorvalexHost.invoke("new_document").then((value) => page.__calls!.push(`new ${JSON.stringify(value)}`));
  });
  await new Promise((done) => setTimeout(done, 300));
  expect(await app.execute(() => (window as unknown as Log).__calls)).toEqual([]);
  expect(await app.execute(() => document.readyState)).toBe("complete");

  await portal.cancel();
  const calls = await waitFor(async () => {
    const seen = await app.execute<string[]>(() => (window as unknown as Log).__calls);
    return seen.length === 2 && seen;
  }, "both answers");
  // Both answer once the dialog has closed, in either order.
  expect(calls.sort()).toEqual(["new null", "save null"]);
  expect(await app.invoke("reload_document")).toEqual({ ok: false, error: "Save this draft before reloading from disk." });
});
