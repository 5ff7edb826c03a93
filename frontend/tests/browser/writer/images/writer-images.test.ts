import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../../file-page";
import { inFixture } from "../../fixture-runner";

type Fixture = typeof import("./images-fixture");
const fixturePath = "/tests/browser/writer/images/images-fixture.ts";

let page: Page;
pageForFile(async (opened) => {
  ({ page } = opened);
  await page.evaluate(async (path) => {
    // The scripted desktop host: each test sets `answer`; every call is recorded.
    const w = window as any;
    w.calls = [];
    w.answer = async () => null;
    w.quorvalexHost = {
      invoke: (name: string, args: object) => {
        w.calls.push({ name, args });
        return w.answer(name, args);
      },
      listen: async () => () => {},
    };
    await load(path);
  }, fixturePath);
});

const inPage = inFixture<Fixture>(() => page, fixturePath);

describe("document images", () => {
  test("relative references are sent decoded, once, at most 16, and mapped back", async () => {
    const result = await inPage(async (f) => {
      const w = window as any;
      const png = [...(await f.canvasImage(2, 2, "image/png", true))];
      w.calls = [];
      w.answer = async (_: string, args: { sources: string[] }) =>
        args.sources.map((source) => [source, source === "notes.png" ? [1, 2, 3] : source === "gone.png" ? null : png]);
      const refs = Array.from({ length: 20 }, (_, i) => `![i${i}](img${i}.png)`).join(" ");
      const text = `![c](images/café.png) ![again](images/café.png) ![a](/abs.png) ![d](data:image/png;base64,AAAA) ![h](http://e.test/x.png) ![F](FILE:x.png) ![n](notes.png) ![g](gone.png) ${refs}`;
      const map = await f.resolveDocumentImages(text);
      return { sent: w.calls[0].args.sources, keys: Object.keys(map), prototype: Object.getPrototypeOf(map) };
    });
    expect(result.sent).toEqual(["images/café.png", "notes.png", "gone.png", ...Array.from({ length: 13 }, (_, i) => `img${i}.png`)]);
    expect(result.keys).toEqual(["images/caf%C3%A9.png", ...Array.from({ length: 13 }, (_, i) => `img${i}.png`)]);
    expect(result.prototype).toBeNull();
  });

  test("a text without images asks nothing; a failing command passes its failure on", async () => {
    const result = await inPage(async (f) => {
      const w = window as any;
      w.calls = [];
      const none = await f.resolveDocumentImages("no images here, just ! and [");
      w.answer = async () => Promise.reject(new Error("The document is busy."));
      const failure = await f.resolveDocumentImages("![a](a.png)").catch((e: Error) => e.message);
      return { calls: w.calls.length, none: Object.keys(none).length, failure };
    });
    expect(result).toEqual({ calls: 1, none: 0, failure: "The document is busy." });
  });

  test("export inlines resolved images, keeps titles and escapes what would break them", async () => {
    // Each block of the document and the same block once its images are inlined ("URL" stands for the data URL).
    const unchanged = (block: string): [string, string] => [block, block];
    const blocks: [source: string, inlined: string][] = [
      ['Look ![a [b] c](pic.png "The \\"best\\" one") here.', 'Look ![a \\[b\\] c](URL "The &quot;best&quot; one") here.'],
      ['![back](pic.png "ends with \\\\")', '![back](URL "ends with \\\\")'],
      ["![ref][r]", "![ref](URL)"],
      unchanged("| cell |\n|---|\n| ![t](pic.png) |"),
      unchanged("[r]: pic.png"),
      unchanged("![web](https://e.test/x.png)"),
    ];
    const out = await inPage(async (f, text) => {
      const w = window as any;
      const png = [...(await f.canvasImage(2, 2, "image/png", true))];
      w.answer = async (_: string, args: { sources: string[] }) => args.sources.map((s) => [s, png]);
      const url = f.imageBytesToDataUrl(Uint8Array.from(png));
      return (await f.inlineDocumentImages(text)).split(url).join("URL");
    }, blocks.map(([source]) => source).join("\n\n"));
    expect(out.split("\n")).toEqual(blocks.map(([, inlined]) => inlined).join("\n\n").split("\n"));
  });

  test("the inlined text still parses as the same images", async () => {
    const same = await inPage(async (f) => {
      const w = window as any;
      const png = [...(await f.canvasImage(2, 2, "image/png", true))];
      w.answer = async (_: string, args: { sources: string[] }) => args.sources.map((s) => [s, png]);
      const { createMarkdown } = await load("/src/shared/markdown-factory.ts");
      const md = createMarkdown();
      const images = (text: string) =>
        md.parse(text, {}).flatMap((t: any) => t.children ?? []).filter((c: any) => c.type === "image")
          .map((c: any) => [c.content, c.attrGet("title")]);
      const text = '![a \\] b](pic.png "say \\"hi\\" \\\\")';
      return [images(text), images(await f.inlineDocumentImages(text))];
    });
    expect(same[1]).toEqual(same[0]);
  });
});

describe("prepared images", () => {
  test("a small PNG is kept as it is; WebP is encoded again as PNG", async () => {
    const result = await inPage(async (f) => {
      const png = await f.canvasImage(100, 80, "image/png", true);
      const kept = (await f.prepareInsertedImage(png)).uri === f.imageBytesToDataUrl(png);
      const webp = await f.prepareInsertedImage(await f.canvasImage(100, 80, "image/webp", true));
      return { kept, webp: webp.uri.slice(0, 22) };
    });
    expect(result).toEqual({ kept: true, webp: "data:image/png;base64," });
  });

  test("a large JPEG is drawn at 2,000 pixels, then smaller with less quality, then refused", async () => {
    const attempts = await inPage(async (f) => {
      const jpeg = await f.canvasImage(4000, 3000, "image/jpeg", true);
      const original = HTMLCanvasElement.prototype.toDataURL;
      const seen: (string | number)[][] = [];
      HTMLCanvasElement.prototype.toDataURL = function (type?: string, quality?: number) {
        seen.push([this.width, this.height, type ?? "", Math.round((quality ?? 0) * 100)]);
        return "data:image/jpeg;base64," + "A".repeat(1_000_000);
      };
      const failure = await f.prepareInsertedImage(jpeg).catch((e: Error) => e.message);
      HTMLCanvasElement.prototype.toDataURL = original;
      return { seen, failure };
    });
    expect(attempts.failure).toBe("This image could not fit in the document. Resize it before inserting.");
    expect(attempts.seen).toEqual([
      [2000, 1500, "image/jpeg", 86],
      [1440, 1080, "image/jpeg", 80],
      [1037, 778, "image/jpeg", 74],
      [746, 560, "image/jpeg", 68],
      [537, 403, "image/jpeg", 62],
      [387, 290, "image/jpeg", 56],
    ]);
  });

  test("a noisy PNG over the budget is re-encoded to fit", async () => {
    const uri = await inPage(async (f) => (await f.prepareInsertedImage(await f.canvasImage(700, 700, "image/png"))).uri);
    expect(uri.startsWith("data:image/png;base64,")).toBe(true);
    expect(Math.ceil((uri.length - 22) / 4) * 3).toBeLessThan(750_000);
  });

  test.each([
    ["a header claiming 10,000 × 7,000 pixels, refused before decoding", "header", "Choose an image with no more than 64 million pixels."],
    ["bytes of no image type", "text", "Choose a PNG, JPEG or WebP image."],
    ["more than 20 MiB", "huge", "Choose an image smaller than 20 MiB."],
  ])("%s", async (_name, kind, message) => {
    const failure = await inPage(async (f, kind) => {
      const bytes =
        kind === "header" ? f.pngHeader(10_000, 7_000)
        : kind === "text" ? new TextEncoder().encode("hello, world")
        : new Uint8Array(20_971_521);
      return f.prepareInsertedImage(bytes).then(() => "prepared", (e: Error) => e.message);
    }, kind);
    expect(failure).toBe(message);
  });
});

describe("inserting images", () => {
  test("the picked image replaces the selection and selects its description", async () => {
    const result = await inPage(async (f) => {
      const w = window as any;
      const png = [...(await f.canvasImage(4, 4, "image/png", true))];
      w.answer = async () => png;
      f.editor.load("Hello world");
      f.editor.view.dispatch({ selection: { anchor: 6, head: 11 } });
      (document.getElementById("writer-image") as HTMLButtonElement).click();
      await f.until(() => f.text().includes("!["));
      const { from, to } = f.editor.view.state.selection.main;
      const url = f.imageBytesToDataUrl(Uint8Array.from(png));
      return { text: f.text().replace(url, "URL"), selected: f.text().slice(from, to), bar: f.bar.getAttribute("aria-label") };
    });
    expect(result).toEqual({ text: "Hello \n\n![Image description](URL)\n\n", selected: "Image description", bar: "Insert and edit" });
  });

  test("an edit while the picker is open makes the insertion fail and changes nothing", async () => {
    const result = await inPage(async (f) => {
      const w = window as any;
      const png = [...(await f.canvasImage(4, 4, "image/png", true))];
      let release: (bytes: number[]) => void = () => {};
      w.answer = () => new Promise((resolve) => (release = resolve));
      f.errors.length = 0;
      f.editor.load("draft");
      const button = document.getElementById("writer-image") as HTMLButtonElement;
      button.click();
      const disabledWhileOpen = button.disabled;
      f.editor.view.dispatch({ changes: { from: 5, insert: "!" } });
      release(png);
      await f.until(() => f.errors.length > 0);
      return { text: f.text(), errors: f.errors.slice(), disabledWhileOpen, enabledAfter: !button.disabled };
    });
    expect(result).toEqual({
      text: "draft!",
      errors: ["The draft changed. Insert the image again at the current cursor."],
      disabledWhileOpen: true,
      enabledAfter: true,
    });
  });

  test("a paste of text with an image inserts only the image; a second paste meanwhile is swallowed", async () => {
    const result = await inPage(async (f) => {
      const png = await f.canvasImage(4, 4, "image/png", true);
      f.errors.length = 0;
      f.editor.load("");
      const paste = () => {
        const data = new DataTransfer();
        data.setData("text/plain", "pasted words");
        data.items.add(new File([png as BlobPart], "shot.png", { type: "image/png" }));
        const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
        f.editor.view.contentDOM.dispatchEvent(event);
        return event.defaultPrevented;
      };
      const prevented = [paste(), paste()];
      await f.until(() => f.text().includes("!["));
      await new Promise((r) => setTimeout(r, 100));
      return { prevented, images: f.text().split("![").length - 1, words: f.text().includes("pasted words"), errors: f.errors.slice() };
    });
    expect(result).toEqual({ prevented: [true, true], images: 1, words: false, errors: [] });
  });

  test("a dropped image file goes to the selection, not the drop point", async () => {
    const result = await inPage(async (f) => {
      const png = await f.canvasImage(4, 4, "image/png", true);
      f.errors.length = 0;
      f.editor.load("start end");
      f.editor.view.dispatch({ selection: { anchor: 5 } });
      const data = new DataTransfer();
      data.items.add(new File([png as BlobPart], "drop.png", { type: "image/png" }));
      const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
      f.editor.view.contentDOM.dispatchEvent(over);
      const drop = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true, clientX: 1, clientY: 1 });
      f.editor.view.contentDOM.dispatchEvent(drop);
      await f.until(() => f.text().includes("!["));
      return { allowed: over.defaultPrevented, taken: drop.defaultPrevented, at: f.text().indexOf("\n\n!["), errors: f.errors.slice() };
    });
    expect(result).toEqual({ allowed: true, taken: true, at: 5, errors: [] });
  });
});
