import { expect, test } from "vitest";
import { unevenlyLit } from "../../../src/import/ocr/lighting";
import type { OcrPicture } from "../../../src/import/ocr/ocr-messages";

const WIDTH = 400;
const HEIGHT = 560;

/** A grey page of lines of dark print on paper whose brightness at each point `paper` gives. */
function page(paper: (x: number, y: number) => number): OcrPicture {
  const pixels = new Uint8Array(WIDTH * HEIGHT);
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const print = y % 14 < 6 && x % 9 < 5;
      pixels[y * WIDTH + x] = print ? 30 : paper(x, y);
    }
  }
  return { pixels, width: WIDTH, height: HEIGHT, channels: 1, dpi: 0 };
}

/** The same page in RGB, a little warmer, as a phone gives it. */
function inColour(picture: OcrPicture): OcrPicture {
  const pixels = new Uint8Array(picture.pixels.length * 3);
  picture.pixels.forEach((value, index) => pixels.set([value, value, Math.round(value * 0.8)], index * 3));
  return { ...picture, pixels, channels: 3 };
}

test.each([
  ["a scan on white paper", () => 250, false],
  ["aged paper, evenly yellowed and mottled", (x: number, y: number) => 190 + ((x * 7 + y * 13) % 23), false],
  ["a page with a dark photograph over a fifth of it", (_x: number, y: number) => (y < HEIGHT / 5 ? 60 : 245), false],
  ["a page whose left side lies in a hand's shadow", (x: number) => Math.round(85 + (170 * x) / WIDTH), true],
  ["a page half in a hard shadow", (x: number) => (x < WIDTH / 2 ? 100 : 240), true],
])("%s, in grey and in colour: lit unevenly %s", (_, paper, uneven) => {
  const grey = page(paper);
  expect(unevenlyLit(grey)).toBe(uneven);
  expect(unevenlyLit(inColour(grey))).toBe(uneven);
});
