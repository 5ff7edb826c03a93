// Image import in the page: the checks before recognition, the picture the engine gets, and
// recognition itself with the real engine and models served by the page's own origin.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page, Worker } from "playwright-core";
import { startHarness, type Harness } from "../harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

function pngHeader(width: number, height: number): number[] {
  const bytes = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes, 0);
  bytes.writeUInt32BE(13, 8);
  bytes.write("IHDR", 12, "latin1");
  bytes.writeUInt32BE(width, 16);
  bytes.writeUInt32BE(height, 20);
  bytes.writeUInt8(8, 24);
  bytes.writeUInt8(6, 25);
  return [...bytes];
}

function gifHeader(): number[] {
  return [...Buffer.from("GIF89a"), 10, 0, 10, 0, 0, 0, 0];
}

function noise(length: number): number[] {
  let state = 7;
  return Array.from({ length }, () => (state = (state * 1103515245 + 12345) % 2147483648) & 0xff);
}

/** imageText on `bytes` in the page: the text or the failure's message. */
function imageTextIn(page: Page, bytes: number[] | { zeros: number }, language = "eng") {
  return page.evaluate(
    async ({ bytes, language }) => {
      const { imageText } = await load("/src/import/media.ts");
      const input = Array.isArray(bytes) ? Uint8Array.from(bytes) : new Uint8Array(bytes.zeros);
      try {
        return { text: (await imageText(input, { language })) as string };
      } catch (failure) {
        return { failure: (failure as Error).message };
      }
    },
    { bytes, language },
  );
}

describe("pictures refused before recognition", () => {
  let page: Page;
  beforeAll(async () => {
    page = await harness.open();
  });

  test.each([
    ["a file over 8 MiB", { zeros: 8_388_609 }, "Images support files up to 8 MiB."],
    // Exactly 8 MiB passes the size check; the header check comes next.
    ["8 MiB of zeros", { zeros: 8_388_608 }, "Use an image below 100 megapixels and 16,384 pixels per side."],
    ["random bytes", noise(4096), "Choose a valid PNG, JPEG, WebP or BMP image."],
    ["101 megapixels", pngHeader(10_100, 10_000), "Use an image below 100 megapixels and 16,384 pixels per side."],
    ["a 16,385 pixel side", pngHeader(16_385, 100), "Use an image below 100 megapixels and 16,384 pixels per side."],
    ["no width", pngHeader(0, 10), "Use an image below 100 megapixels and 16,384 pixels per side."],
    ["a GIF", gifHeader(), "Choose a PNG, JPEG, WebP or BMP image."],
  ])("%s", async (_, bytes, message) => {
    expect(await imageTextIn(page, bytes)).toEqual({ failure: message });
  });
});

test("the engine reads at most 3 megapixels, on white where the picture was transparent, in grey unless it has colour", async () => {
  const page = await harness.open();
  const sizes = await page.evaluate(async () => {
    const { recognitionPicture } = await load("/src/import/image-text.ts");
    const read = async (width: number, height: number, type: string, ink: string) => {
      const canvas = new OffscreenCanvas(width, height);
      // Transparent but for one inked pixel in the last corner.
      const context = canvas.getContext("2d")!;
      context.fillStyle = ink;
      context.fillRect(width - 1, height - 1, 1, 1);
      const source = new Uint8Array(await (await canvas.convertToBlob({ type })).arrayBuffer());
      const picture = await recognitionPicture(source);
      return { width: picture.width, height: picture.height, channels: picture.channels, first: [...picture.pixels.slice(0, picture.channels)] };
    };
    return [await read(4000, 3000, "image/png", "#000"), await read(300, 200, "image/png", "#f00"), await read(7000, 5000, "image/png", "#000")];
  });
  expect(sizes).toEqual([
    { width: 2000, height: 1500, channels: 1, first: [255] },
    { width: 300, height: 200, channels: 3, first: [255, 255, 255] },
    // 35 megapixels, as a page scanned at 600 dpi.
    { width: 2049, height: 1464, channels: 1, first: [255] },
  ]);
});

/** A PNG of black lines of text on a transparent background, drawn in the page. */
async function textPicture(page: Page, lines: string[]): Promise<number[]> {
  return page.evaluate(async (lines) => {
    const canvas = new OffscreenCanvas(1100, 90 + lines.length * 70);
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#000";
    context.font = "40px sans-serif";
    lines.forEach((line, index) => context.fillText(line, 30, 80 + index * 70));
    return [...new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer())];
  }, lines);
}

/** One promise for each recognition worker the page starts, kept when it ends: taken at its start, so an end that comes first is not missed. */
function recognitionWorkerEnds(page: Page): Promise<Worker>[] {
  const ends: Promise<Worker>[] = [];
  page.on("worker", (worker) => {
    if (/ocr/.test(worker.url())) ends.push(new Promise((ended) => worker.once("close", ended)));
  });
  return ends;
}

function ownRequests(page: Page): { own: string[]; other: string[] } {
  const requests = { own: [] as string[], other: [] as string[] };
  page.context().on("request", (request) => {
    (request.url().startsWith(harness.origin + "/") ? requests.own : requests.other).push(request.url());
  });
  return requests;
}

const fetched = (urls: string[], file: string) => urls.filter((url) => url.endsWith(`/ocr/${file}`)).length;

test("a transparent picture with a heading line reads as literal text, from the page's own files only", async () => {
  const page = await harness.open();
  const requests = ownRequests(page);
  const picture = await textPicture(page, ["# Quarterly report", "Sales grew by twelve percent."]);
  const outcome = await page.evaluate(async (picture) => {
    const { importSource } = await load("/src/import/import.ts");
    const progress: string[] = [];
    const notices: string[] = [];
    const markdown: string = await importSource(
      { name: "scan.png", kind: "image", text: null, bytes: picture, error: null },
      { language: "eng", progress: (text: string) => progress.push(text), notice: (text: string) => notices.push(text) },
    );
    const databases = (await indexedDB.databases()).map((database) => database.name);
    return { markdown, progress, notices, databases, storage: localStorage.length, caches: (await caches.keys()).length };
  }, picture);

  expect(outcome.markdown).toBe("\\# Quarterly report\nSales grew by twelve percent.");
  expect(outcome.notices).toEqual(["OCR extracts text only. Check recognition, numbers and reading order."]);
  const percents = outcome.progress.map((text) => /^Recognizing text · (\d+)%$/.exec(text)?.[1]).map(Number);
  expect(percents.length).toBeGreaterThan(1);
  expect(percents.every((percent, index) => index === 0 || percent > percents[index - 1]!)).toBe(true);
  expect(percents.at(-1)).toBe(100);
  // Nothing from elsewhere, nothing kept in the page's storage.
  expect(requests.other).toEqual([]);
  expect(["eng.traineddata.gz", "osd.traineddata.gz"].map((file) => fetched(requests.own, file))).toEqual([1, 0]);
  expect(requests.own.filter((url) => url.endsWith(".wasm.gz"))).toHaveLength(1);
  expect(fetched(requests.own, "chi_sim.traineddata.gz")).toBe(0);
  expect([outcome.databases, outcome.storage, outcome.caches]).toEqual([[], 0, 0]);
});

test("a blank picture has no readable text", async () => {
  const page = await harness.open();
  expect(await imageTextIn(page, await textPicture(page, []))).toEqual({ failure: "No readable text was found. Try a clearer image." });
});

test("one engine reads the pictures of several imports with the core and models fetched once, and ends when a recognition is cancelled", async () => {
  const page = await harness.open();
  const requests = ownRequests(page);
  const workers = recognitionWorkerEnds(page);
  const pictures = [await textPicture(page, ["First page of the scan"]), await textPicture(page, ["Second page follows"])];
  const texts = await page.evaluate(async (pictures) => {
    const { recognizeText } = await load("/src/import/ocr/text-recognition.ts");
    const { recognitionPicture } = await load("/src/import/image-text.ts");
    const texts: string[] = [];
    // Two imports, one after the other.
    for (let run = 0; run < 2; run++) {
      for (const picture of pictures) texts.push(await recognizeText(await recognitionPicture(Uint8Array.from(picture)), { language: "eng" }));
    }
    return texts;
  }, pictures);
  expect(texts).toEqual(["First page of the scan", "Second page follows", "First page of the scan", "Second page follows"]);
  // Upright pages read well as they come: the orientation model is never needed.
  expect(["eng.traineddata.gz", "osd.traineddata.gz"].map((file) => fetched(requests.own, file))).toEqual([1, 0]);
  expect(requests.own.filter((url) => url.endsWith(".wasm.gz"))).toHaveLength(1);
  expect(workers).toHaveLength(1);

  // Cancelled while it reads: the import fails as cancelled and the engine ends; the next picture starts a new one.
  const outcome = await page.evaluate(async (picture) => {
    const { recognizeText } = await load("/src/import/ocr/text-recognition.ts");
    const { recognitionPicture } = await load("/src/import/image-text.ts");
    const controller = new AbortController();
    const options = { language: "eng", signal: controller.signal, progress: () => controller.abort() };
    let cancelled: string;
    try {
      cancelled = await recognizeText(await recognitionPicture(Uint8Array.from(picture)), options);
    } catch (failure) {
      cancelled = `${(failure as Error).name}: ${(failure as Error).message}`;
    }
    return { cancelled, next: await recognizeText(await recognitionPicture(Uint8Array.from(picture)), { language: "eng" }) };
  }, pictures[0]!);
  expect(outcome).toEqual({ cancelled: "AbortError: Conversion cancelled.", next: "First page of the scan" });
  await workers[0];
  expect(workers).toHaveLength(2);
});

test("an engine started while the chooser is open ends when the pick brings no picture or PDF; one that has read a picture stays", async () => {
  const page = await harness.open();
  const workers = recognitionWorkerEnds(page);
  const picture = await textPicture(page, ["Kept for the next page"]);
  await page.evaluate(async () => (await load("/src/import/import.ts")).prepareImport("eng"));
  await expect.poll(() => workers.length).toBe(1);
  await page.evaluate(async () => (await load("/src/import/import.ts")).importPicked(["docx"]));
  await workers[0];

  const texts = await page.evaluate(async (picture) => {
    const { prepareImport, importPicked } = await load("/src/import/import.ts");
    const { recognizeText } = await load("/src/import/ocr/text-recognition.ts");
    const { recognitionPicture } = await load("/src/import/image-text.ts");
    const read = async () => recognizeText(await recognitionPicture(Uint8Array.from(picture)), { language: "eng" });
    prepareImport("eng");
    importPicked(["image"]);
    const first = await read();
    prepareImport("eng");
    importPicked(["txt"]);
    return [first, await read()];
  }, picture);
  expect(texts).toEqual(["Kept for the next page", "Kept for the next page"]);
  expect(workers).toHaveLength(2);
});

test("an engine answers a warm-up reading as ready, then reads the next picture as its own", async () => {
  const page = await harness.open();
  const picture = await textPicture(page, ["Read after the warm-up"]);
  const replies = await page.evaluate(async (picture) => {
    const { engineFiles } = await load("/src/import/ocr/ocr-engine-files.ts");
    const { warmUpPicture } = await load("/src/import/ocr/warm-up-picture.ts");
    const { recognitionPicture } = await load("/src/import/image-text.ts");
    const worker = new Worker("/src/import/ocr/ocr.worker.ts", { type: "module" });
    const replies: unknown[] = [];
    const answered = new Promise<void>((resolve) =>
      worker.addEventListener("message", (event: MessageEvent) => {
        if ("progress" in event.data) return;
        replies.push(event.data);
        if (replies.length === 3) resolve();
      }),
    );
    worker.postMessage({ start: await engineFiles("eng"), language: "eng" });
    worker.postMessage({ warmUp: warmUpPicture() });
    worker.postMessage({ picture: await recognitionPicture(Uint8Array.from(picture)) });
    await answered;
    worker.terminate();
    return replies;
  }, picture);
  expect(replies.slice(0, 2)).toEqual([{ ready: true }, { ready: true }]);
  expect(replies[2]).toMatchObject({ text: expect.stringMatching(/^Read after the warm-up\s*$/), turns: 0 });
});
