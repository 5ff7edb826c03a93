// A picked image to Markdown: its text, recognised, and taken literally.
import { imageSize } from "image-size";
import type { ImportOptions } from "../shared/source";
import { throwIfAborted } from "../page/conversion-runtime";
import { escapeMarkdownText } from "./escape-markdown-text";
import { recognizeText } from "./ocr/text-recognition";

const FILE_LIMIT_BYTES = 8_388_608;
const PIXEL_LIMIT = 16_000_000;
const SIDE_LIMIT = 8_192;
/** The picture the engine reads is at most this large. */
const RECOGNITION_PIXELS = 3_000_000;
const READABLE_TYPES = new Set(["png", "jpg", "webp", "bmp"]);

export const IMAGE_TOO_LARGE = "Images support files up to 8 MiB.";
export const IMAGE_INVALID = "Choose a valid PNG, JPEG, WebP or BMP image.";
export const IMAGE_DIMENSIONS = "Use an image below 16 megapixels and 8,192 pixels per side.";
export const IMAGE_TYPE = "Choose a PNG, JPEG, WebP or BMP image.";
export const IMAGE_NOT_GENERATED = "Image could not be generated.";
export const OCR_NOTICE = "OCR extracts text only. Check recognition, numbers and reading order.";

function checkedImageType(bytes: Uint8Array): string {
  let size: ReturnType<typeof imageSize>;
  try {
    size = imageSize(bytes);
  } catch {
    throw new Error(IMAGE_INVALID);
  }
  const width = size.width ?? 0;
  const height = size.height ?? 0;
  if (width === 0 || height === 0 || width * height > PIXEL_LIMIT || Math.max(width, height) > SIDE_LIMIT) {
    throw new Error(IMAGE_DIMENSIONS);
  }
  if (!READABLE_TYPES.has(size.type ?? "")) throw new Error(IMAGE_TYPE);
  return size.type!;
}

function canvasPng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
}

/** The picture as a PNG of at most 3 megapixels on white paper. */
export async function recognitionPng(bytes: Uint8Array): Promise<Uint8Array> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart]));
  const canvas = document.createElement("canvas");
  try {
    // The decoded size, which already follows the picture's own orientation.
    const scale = Math.min(1, Math.sqrt(RECOGNITION_PIXELS / (bitmap.width * bitmap.height)));
    canvas.width = Math.max(1, Math.round(bitmap.width * scale));
    canvas.height = Math.max(1, Math.round(bitmap.height * scale));
    const context = canvas.getContext("2d");
    if (context === null) throw new Error(IMAGE_NOT_GENERATED);
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    bitmap.close();
    const png = await canvasPng(canvas);
    if (png === null) throw new Error(IMAGE_NOT_GENERATED);
    return new Uint8Array(await png.arrayBuffer());
  } finally {
    bitmap.close();
    canvas.width = 0;
    canvas.height = 0;
  }
}

export async function imageText(bytes: Uint8Array, options: ImportOptions = {}): Promise<string> {
  throwIfAborted(options.signal);
  if (bytes.length > FILE_LIMIT_BYTES) throw new Error(IMAGE_TOO_LARGE);
  checkedImageType(bytes);
  const png = await recognitionPng(bytes);
  throwIfAborted(options.signal);
  const text = await recognizeText(png, options);
  options.notice?.(OCR_NOTICE);
  return escapeMarkdownText(text);
}
