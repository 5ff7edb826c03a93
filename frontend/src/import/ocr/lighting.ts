// Whether a picture's paper is lit evenly, as a scan is, or falls into shadow across the page,
// as a photograph of a page often does. One threshold for the whole page turns the shadowed
// part black; such a picture is thresholded locally instead.
import type { OcrPicture } from "./ocr-messages";

/** The picture is looked at in this many tiles across and down. */
const TILES = 8;
/** Every this many pixels across and down is counted. */
const STEP = 2;
/** The brightest tenth of a tile's pixels is its paper, even under dense text. */
const PAPER_SHARE = 0.1;
/**
 * Lit evenly when the paper of the darkest quarter of the tiles is at least this bright beside
 * the brightest: scans and aged newsprint are above 0.88, a page in a hand's shadow below 0.7.
 * The quarter lets a dark photograph on part of the page pass.
 */
const EVEN_PAPER_RATIO = 0.8;

/** The brightness of a tile's paper: the level that its brightest tenth of pixels reaches. */
function paperLevel(picture: OcrPicture, left: number, top: number, right: number, bottom: number): number {
  const { pixels, width, channels } = picture;
  const counts = new Uint32Array(256);
  let counted = 0;
  for (let y = top; y < bottom; y += STEP) {
    for (let x = left, i = (y * width + left) * channels; x < right; x += STEP, i += STEP * channels) {
      // Green carries most of the brightness of an RGB pixel.
      counts[pixels[channels === 3 ? i + 1 : i]!]! += 1;
      counted += 1;
    }
  }
  let level = 255;
  for (let seen = counts[255]!; level > 0 && seen < counted * PAPER_SHARE; seen += counts[--level]!);
  return level;
}

export function unevenlyLit(picture: OcrPicture): boolean {
  const { width, height } = picture;
  if (width < TILES * STEP || height < TILES * STEP) return false;
  const levels: number[] = [];
  for (let row = 0; row < TILES; row++) {
    for (let column = 0; column < TILES; column++) {
      const left = Math.floor((column * width) / TILES);
      const top = Math.floor((row * height) / TILES);
      levels.push(paperLevel(picture, left, top, Math.floor(((column + 1) * width) / TILES), Math.floor(((row + 1) * height) / TILES)));
    }
  }
  levels.sort((a, b) => a - b);
  const brightest = levels[levels.length - 1]!;
  return brightest > 0 && levels[Math.floor(levels.length / 4)]! < brightest * EVEN_PAPER_RATIO;
}
