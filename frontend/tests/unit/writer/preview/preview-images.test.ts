import { Text } from "@codemirror/state";
import { expect, test } from "vitest";
import { relativeReferences } from "../../../../src/writer/images/document-image-scan";
import { PreviewImages } from "../../../../src/writer/preview/preview-images";

const base = [
  "# Guide", "",
  "Some prose to type in, long enough to hold a word or two.", "",
  "Prose beside [a link](https://example.org/guide) to type in.", "",
  "![A diagram whose alt text", "runs over two lines](figures/wide.png)", "",
  "![Diagram](figures/diagram.png)", "",
  "More prose after the figure.", "",
  "![Logo][logo]", "",
  "[logo]: figures/logo.png", "",
].join("\n");

/** Source of images over the real reference scanner; each read answers a new data URL, so a reread shows. */
function images() {
  const calls = { scans: 0, reads: 0 };
  const preview = new PreviewImages({
    references: async (text) => { calls.scans++; return relativeReferences(text); },
    read: async (references) => {
      calls.reads++;
      return Object.fromEntries(references.map((reference) => [reference, `data:image/png;base64,${calls.reads}`]));
    },
  });
  return { preview, calls };
}

const edit = (doc: Text, find: string, insert: string, replace = 0) => {
  const at = doc.toString().indexOf(find);
  if (at < 0) throw new Error(`no "${find}"`);
  return doc.replace(at, at + replace, Text.of(insert.split("\n")));
};

test.each([
  ["typing in prose", (doc: Text) => edit(doc, "prose to", "x"), false, false],
  ["typing beside a link", (doc: Text) => edit(doc, "beside", "x"), false, false],
  ["the path under a two-line alt text", (doc: Text) => edit(doc, "wide.png", "new-"), true, true],
  ["the second line of a two-line alt text", (doc: Text) => edit(doc, "runs over", "x"), true, false],
  ["a new paragraph of prose", (doc: Text) => edit(doc, "More prose", "Another line.\n\n"), false, false],
  ["the image's alt text", (doc: Text) => edit(doc, "gram]", "x"), true, false],
  ["the image's path", (doc: Text) => edit(doc, "diagram.png", "new-", 0), true, true],
  ["the reference definition's path", (doc: Text) => edit(doc, "logo.png", "big-", 0), true, true],
  ["a fence opened above the image", (doc: Text) => edit(doc, "![Diagram]", "```\n"), true, true],
  ["a new image", (doc: Text) => edit(doc, "More prose", "![Chart](chart.png)\n\n"), true, true],
])("%s: scanned %s, read %s", async (_name, change, scanned, read) => {
  const { preview, calls } = images();
  const doc = Text.of(base.split("\n"));
  const first = await preview.imagesFor(doc);
  expect(Object.keys(first)).toEqual(["figures/wide.png", "figures/diagram.png", "figures/logo.png"]);
  const next = change(doc);
  const after = await preview.imagesFor(next);
  expect(calls).toEqual({ scans: scanned ? 2 : 1, reads: read ? 2 : 1 });
  // Whatever it skipped, the map is the one a full resolve of the new text gives.
  expect(Object.keys(after).sort()).toEqual([...relativeReferences(next.toString())].sort());
});

test("images are read again after the window was left, after a load, and after a failed read", async () => {
  let failing = false;
  let reads = 0;
  const preview = new PreviewImages({
    references: async (text) => relativeReferences(text),
    read: async (references) => {
      reads++;
      if (failing) throw new Error("command failed");
      return Object.fromEntries(references.map((reference) => [reference, `data:image/png;base64,${reads}`]));
    },
  });
  let doc = Text.of(base.split("\n"));
  await preview.imagesFor(doc);
  preview.markStale();
  doc = edit(doc, "prose to", "x");
  expect((await preview.imagesFor(doc))["figures/diagram.png"]).toBe("data:image/png;base64,2");
  preview.forget();
  await preview.imagesFor(doc);
  expect(reads).toBe(3);
  failing = true;
  await expect(preview.imagesFor(edit(doc, "diagram.png", "a-"))).rejects.toThrow("command failed");
  failing = false;
  await preview.imagesFor(edit(doc, "prose to", "y"));
  expect(reads).toBe(5);
});
