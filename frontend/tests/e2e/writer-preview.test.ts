// The live preview in the real program: a document opened from disk shows its relative
// image, its table and its formula in Split view, and a clicked web link leaves through
// xdg-open (a fake one, first on PATH, that records how it was started).
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { FakeOpener } from "./fake-opener";
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";

// 1 × 1 PNG.
const DOT = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

let app: App;
let portal: FakePortal;
let files: string;
let opener: FakeOpener;

programForFile((started) => ({ app, portal, files, opener } = started), { scratch: "quorvalex-preview-", opener: true });

test("Split view shows the relative image, the table and the formula; a web link reaches xdg-open", async () => {
  const doc = join(files, "doc", "notes.md");
  await mkdir(join(files, "doc", "images"), { recursive: true });
  await writeFile(join(files, "doc", "images", "dot.png"), DOT);
  await writeFile(
    doc,
    "# Notes\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nArea $x^2$.\n\n![dot](images/dot.png)\n\n[site](<HTTPS://Example.com:443/a b>)\n",
  );
  await portal.answer([doc]);
  await app.click("#open");
  await waitFor(() => app.execute<boolean>(() => document.getElementById("filename")?.textContent === "notes.md"), "the document");
  await app.click('.modes button[data-mode="split"]');

  const shown = await waitFor(
    () =>
      app.execute<false | Record<string, unknown>>(() => {
        const preview = document.getElementById("preview")!;
        const img = preview.querySelector("img");
        const svg = preview.querySelector("svg");
        // The image loads lazily; wait until it has been decoded.
        if (!img || !svg || !img.complete || img.naturalWidth === 0) return false;
        return {
          image: img.getAttribute("src")?.slice(0, 22),
          imageWidth: img.naturalWidth,
          cell: preview.querySelector("td")?.textContent,
          formulaWidth: svg.getBoundingClientRect().width > 0,
          visible: !preview.hidden,
        };
      }),
    "the rendered preview",
    30_000,
  );
  expect(shown).toEqual({ image: "data:image/png;base64,", imageWidth: 1, cell: "1", formulaWidth: true, visible: true });
  await app.screenshot("writer-preview-split");

  // With the formula chunk loaded in the worker, each request still gets exactly one reply
  // (WebKit ran the worker's script a second time for that chunk, and both copies answered).
  await app.execute(() => {
    const traffic = ((window as unknown as { previewTraffic: { requests: number; replies: number } }).previewTraffic = { requests: 0, replies: 0 });
    const post = Worker.prototype.postMessage as (this: Worker, message: unknown) => void;
    const watched = new WeakSet<Worker>();
    Worker.prototype.postMessage = function (this: Worker, message: unknown) {
      if (!watched.has(this)) {
        watched.add(this);
        this.addEventListener("message", () => traffic.replies++);
      }
      if (message && typeof message === "object" && "revision" in message) traffic.requests++;
      post.call(this, message);
    } as Worker["postMessage"];
  });
  for (const typed of ["z", "zz", "zzz"]) {
    await app.execute(() => {
      const content = document.querySelector("#editor .cm-content") as unknown as { cmTile: { root: { view: any } } };
      const view = content.cmTile.root.view;
      const at = view.state.doc.toString().indexOf("Area");
      view.dispatch({ changes: { from: at, insert: "z" }, userEvent: "input" });
    });
    await waitFor(
      () => app.execute<boolean>((text: string) => [...document.querySelectorAll("#preview p")].some((p) => p.textContent?.startsWith(`${text}Area`)), typed),
      `the preview of "${typed}"`,
    );
  }
  const traffic = await waitFor(
    () => app.execute<false | { requests: number; replies: number }>(() => {
      const seen = (window as unknown as { previewTraffic: { requests: number; replies: number } }).previewTraffic;
      return seen.replies >= seen.requests && { ...seen };
    }),
    "the replies",
  );
  expect(traffic.requests).toBeGreaterThanOrEqual(3);
  expect(traffic.replies).toBe(traffic.requests);

  await app.click("#preview a");
  const args = await opener.started();
  expect(args).toBe("1\nhttps://example.com/a%20b\n");
  await waitFor(
    () => app.execute<boolean>(() => document.getElementById("status")?.textContent === "Opened link in your default browser."),
    "the status line",
  );
});
