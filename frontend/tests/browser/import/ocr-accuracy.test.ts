// Recognition in the page against native Tesseract with the same Debian models, on pages
// typeset by LibreOffice and rasterised by Poppler: the character error rate of the page's
// import may be at most one point above native Tesseract's on the picture the page's engine
// reads (a 300 dpi page is reduced to 3 megapixels first). Native Tesseract's rate on the
// full picture is printed beside them.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";
import type { Harness } from "../harness";
import { characterErrorRate, nativeTesseract, rasterisePage, typesetPdfs } from "../../tools/rendered-pages";
import { CHINESE_PAGE, ENGLISH_PAGE } from "../../tools/ocr-sample-texts";

let harness: Harness;
let page: Page;
let folder: string;
const pictures = new Map<string, string>();

/** Serves the test's pictures to the page under the page's own origin. */
async function servePictures(): Promise<void> {
  await page.route(`${harness.origin}/test-pictures/*`, (route) =>
    route.fulfill({ path: pictures.get(new URL(route.request().url()).pathname.split("/").pop()!)!, contentType: "image/png" }),
  );
}

/** The picture turned by `degrees` on white paper, as a slightly skewed scan would be. */
async function rotatedPicture(name: string, degrees: number): Promise<string> {
  const base64 = await page.evaluate(
    async ({ name, degrees }) => {
      const bitmap = await createImageBitmap(await (await fetch(`/test-pictures/${name}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#fff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.translate(canvas.width / 2, canvas.height / 2);
      context.rotate((degrees * Math.PI) / 180);
      context.drawImage(bitmap, -bitmap.width / 2, -bitmap.height / 2);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
      let binary = "";
      for (const byte of bytes) binary += String.fromCharCode(byte);
      return btoa(binary);
    },
    { name, degrees },
  );
  const path = join(folder, `rotated-${name}`);
  writeFileSync(path, Buffer.from(base64, "base64"));
  return path;
}

pageForFile(async (opened) => {
  ({ harness, page, dir: folder } = opened);
  await servePictures();
  const [english, chinese] = await typesetPdfs([ENGLISH_PAGE, CHINESE_PAGE], folder);
  for (const dpi of [150, 300]) {
    pictures.set(`english-${dpi}.png`, rasterisePage(english!, dpi));
    pictures.set(`chinese-${dpi}.png`, rasterisePage(chinese!, dpi));
  }
  pictures.set("english-300-rotated.png", await rotatedPicture("english-300.png", 1.5));
}, { scratch: "quorvalex-ocr-accuracy-" });

/** The picture as the page's engine gets it, written as a PGM or PPM for native Tesseract to read too. */
async function enginePicture(name: string): Promise<string> {
  const picture = await page.evaluate(async (name) => {
    const { recognitionPicture } = await load("/src/import/image-text.ts");
    const source = new Uint8Array(await (await fetch(`/test-pictures/${name}`)).arrayBuffer());
    const { pixels, width, height, channels } = await recognitionPicture(source);
    return { pixels: [...(pixels as Uint8Array)], width: width as number, height: height as number, channels: channels as number };
  }, name);
  const path = join(folder, `engine-${name}.pnm`);
  const header = `${picture.channels === 1 ? "P5" : "P6"}\n${picture.width} ${picture.height}\n255\n`;
  writeFileSync(path, Buffer.concat([Buffer.from(header, "latin1"), Buffer.from(picture.pixels)]));
  return path;
}

test.each([
  ["english-150.png", "eng", ENGLISH_PAGE.text],
  ["english-300.png", "eng", ENGLISH_PAGE.text],
  ["english-300-rotated.png", "eng", ENGLISH_PAGE.text],
  ["chinese-150.png", "eng+chi_sim", CHINESE_PAGE.text],
  ["chinese-300.png", "eng+chi_sim", CHINESE_PAGE.text],
])("%s (%s) reads within one point of native Tesseract", async (name, language, reference) => {
  const markdown = await page.evaluate(
    async ({ name, language }) => {
      const { imageText } = await load("/src/import/media.ts");
      const bytes = new Uint8Array(await (await fetch(`/test-pictures/${name}`)).arrayBuffer());
      return (await imageText(bytes, { language })) as string;
    },
    { name, language },
  );
  // The import escapes Markdown; the engine's own text is what is compared.
  const ours = markdown.replace(/\\(.)/gu, "$1");
  const chinese = language.includes("chi_sim");
  const rate = (text: string) => characterErrorRate(reference, text, chinese);
  const oursRate = rate(ours);
  const nativeRate = rate(nativeTesseract(await enginePicture(name), language));
  const nativeFullRate = rate(nativeTesseract(pictures.get(name)!, language));
  const percent = (value: number) => `${(value * 100).toFixed(2)}%`;
  console.log(
    `${name}: character error rate ${percent(oursRate)} in the page, ${percent(nativeRate)} native on the same picture,` +
      ` ${percent(nativeFullRate)} native on the full picture`,
  );
  expect(oursRate).toBeLessThanOrEqual(nativeRate + 0.01);
  // Both are readings of the page, not noise.
  expect(Math.max(oursRate, nativeFullRate)).toBeLessThan(0.1);
});
