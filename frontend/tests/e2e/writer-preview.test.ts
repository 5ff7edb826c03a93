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

  await app.click("#preview a");
  const args = await opener.started();
  expect(args).toBe("1\nhttps://example.com/a%20b\n");
  await waitFor(
    () => app.execute<boolean>(() => document.getElementById("status")?.textContent === "Opened link in your default browser."),
    "the status line",
  );
});
