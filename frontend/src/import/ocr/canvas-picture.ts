// A drawn canvas as the picture the engine reads: grey when nothing on it has colour (a
// third of the bytes to copy and threshold), else RGB; and a drawing on white paper as one.
import { IMAGE_NOT_GENERATED, releaseCanvas } from "../../shared/pdf/render-page";
import type { OcrPicture } from "./ocr-messages";

type PictureCanvas = HTMLCanvasElement | OffscreenCanvas;

function hasColour(rgba: Uint8ClampedArray): boolean {
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i] !== rgba[i + 1] || rgba[i] !== rgba[i + 2]) return true;
  }
  return false;
}

/** The canvas's pixels, which must be opaque (drawn on white); `dpi` 0 when unknown. */
export function canvasPicture(canvas: PictureCanvas, dpi = 0): OcrPicture {
  const context = canvas.getContext("2d") as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (context === null) throw new Error(IMAGE_NOT_GENERATED);
  const { width, height } = canvas;
  const rgba = context.getImageData(0, 0, width, height).data;
  const channels = hasColour(rgba) ? 3 : 1;
  const pixels = new Uint8Array(width * height * channels);
  if (channels === 1) {
    for (let i = 0, j = 0; j < pixels.length; i += 4, j++) pixels[j] = rgba[i]!;
  } else {
    for (let i = 0, j = 0; j < pixels.length; i += 4, j += 3) {
      pixels[j] = rgba[i]!;
      pixels[j + 1] = rgba[i + 1]!;
      pixels[j + 2] = rgba[i + 2]!;
    }
  }
  return { pixels, width, height, channels, dpi };
}

/** What `draw` puts on white paper `width` by `height` as the picture the engine reads; the canvas is given back after. */
export function drawnPicture(width: number, height: number, draw: (context: CanvasRenderingContext2D) => void): OcrPicture {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  try {
    const context = canvas.getContext("2d");
    if (context === null) throw new Error(IMAGE_NOT_GENERATED);
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, width, height);
    draw(context);
    return canvasPicture(canvas);
  } finally {
    releaseCanvas(canvas);
  }
}
