// A figure of a page, cut from a rendering of the page and embedded as an image.
import { IMAGE_MAX_BASE64 } from "../../shared/embedded-image";
import { IMAGE_NOT_GENERATED, releaseCanvas } from "../../shared/pdf";
import type { LayoutPart } from "./page-layout";

export const FIGURE_OUTSIDE = "A PDF figure lies outside the page.";
const MARGIN = 2;
const JPEG_AFTER = 24_000;
const JPEG_QUALITY = 0.76;

function encoded(canvas: HTMLCanvasElement): string {
  const png = canvas.toDataURL("image/png");
  if (!png.startsWith("data:image/png")) throw new Error(IMAGE_NOT_GENERATED);
  if (png.length <= JPEG_AFTER) return png;
  const jpeg = canvas.toDataURL("image/jpeg", JPEG_QUALITY);
  return jpeg.startsWith("data:image/jpeg") && jpeg.length < 0.9 * png.length ? jpeg : png;
}

const base64Length = (dataUrl: string) => dataUrl.length - dataUrl.indexOf(",") - 1;

/** The crop of `source` drawn on white at `width` × `height` pixels. */
function cropped(source: HTMLCanvasElement, crop: { left: number; top: number; width: number; height: number }, width: number, height: number) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error(IMAGE_NOT_GENERATED);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  context.drawImage(source, crop.left, crop.top, crop.width, crop.height, 0, 0, width, height);
  return canvas;
}

/**
 * The Markdown image of `part` from `canvas`, which holds page `pageNumber` at `s` pixels per
 * point. The title keeps the pixels per point of the stored image, which the PDF writer reads
 * back to draw the figure at its size. An image too large to embed is stored smaller (and its
 * title says so) rather than failing the import.
 */
export async function figureMarkdown(canvas: HTMLCanvasElement, part: LayoutPart, s: number, pageNumber: number): Promise<string> {
  const left = Math.max(0, Math.floor((part.x - MARGIN) * s));
  const top = Math.max(0, Math.floor((part.y - MARGIN) * s));
  const crop = {
    left,
    top,
    width: Math.min(canvas.width - left, Math.ceil((part.width + 2 * MARGIN) * s)),
    height: Math.min(canvas.height - top, Math.ceil((part.height + 2 * MARGIN) * s)),
  };
  if (crop.width < 1 || crop.height < 1) throw new Error(FIGURE_OUTSIDE);
  let e = s;
  if (part.pixelWidth !== undefined && part.pixelHeight !== undefined) {
    const own = Math.min(s, part.pixelWidth / part.width, part.pixelHeight / part.height);
    if (own < 0.95 * s) e = own;
  }
  for (;;) {
    const width = e === s ? crop.width : Math.max(1, Math.round((crop.width * e) / s));
    const height = e === s ? crop.height : Math.max(1, Math.round((crop.height * e) / s));
    const figure = cropped(canvas, crop, width, height);
    let dataUrl: string;
    try {
      dataUrl = encoded(figure);
    } finally {
      releaseCanvas(figure);
    }
    const length = base64Length(dataUrl);
    if (length <= IMAGE_MAX_BASE64 || (width === 1 && height === 1)) {
      return `![Figure from source page ${pageNumber}](${dataUrl} "PDF figure ${e.toFixed(3)}x")`;
    }
    // Encoded size follows the pixel count: shrink both sides by the square root, with room.
    e *= Math.sqrt(IMAGE_MAX_BASE64 / length) * 0.95;
  }
}
