// Turning a picture by quarter turns, for a page that was scanned or photographed sideways
// or upside down.
import type { OcrPicture } from "./ocr-messages";

/** `picture` turned clockwise by `turns` quarter turns (0 to 3). */
export function turnedPicture(picture: OcrPicture, turns: number): OcrPicture {
  const quarter = ((turns % 4) + 4) % 4;
  if (quarter === 0) return picture;
  const { pixels, width, height, channels } = picture;
  const sideways = quarter !== 2;
  const [newWidth, newHeight] = sideways ? [height, width] : [width, height];
  const turned = new Uint8Array(pixels.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      // Where the pixel at (x, y) lands after the turn.
      let nx: number;
      let ny: number;
      if (quarter === 1) [nx, ny] = [height - 1 - y, x];
      else if (quarter === 2) [nx, ny] = [width - 1 - x, height - 1 - y];
      else [nx, ny] = [y, width - 1 - x];
      const from = (y * width + x) * channels;
      const to = (ny * newWidth + nx) * channels;
      for (let c = 0; c < channels; c++) turned[to + c] = pixels[from + c]!;
    }
  }
  return { ...picture, pixels: turned, width: newWidth, height: newHeight };
}
