// A picked image to Markdown: its text, recognised, and taken literally.
import { imageSize } from "image-size";
import type { ImportOptions } from "../shared/source";
import { throwIfAborted } from "../page/conversion-runtime";
import { escapeMarkdownText } from "./escape-markdown-text";
import { drawnPicture } from "./ocr/canvas-picture";
import type { OcrPicture } from "./ocr/ocr-messages";
import { recognizeText, startTextRecognition } from "./ocr/text-recognition";

const FILE_LIMIT_BYTES = 8_388_608;
// Large enough for an A3 page scanned at 600 dpi or a 100-megapixel photograph, small
// enough that decoding one stays within a few hundred megabytes.
const PIXEL_LIMIT = 100_000_000;
const SIDE_LIMIT = 16_384;
/** The picture the engine reads is at most this large. */
const RECOGNITION_PIXELS = 3_000_000;
const READABLE_TYPES = new Set(["png", "jpg", "webp", "bmp"]);

export const IMAGE_TOO_LARGE = "Images support files up to 8 MiB.";
export const IMAGE_INVALID = "Choose a valid PNG, JPEG, WebP or BMP image.";
export const IMAGE_DIMENSIONS = "Use an image below 100 megapixels and 16,384 pixels per side.";
export const IMAGE_TYPE = "Choose a PNG, JPEG, WebP or BMP image.";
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

/** The picture at most 3 megapixels large, on white paper, as the engine reads it. */
export async function recognitionPicture(bytes: Uint8Array): Promise<OcrPicture> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart]));
  try {
    // The decoded size, which already follows the picture's own orientation.
    const scale = Math.min(1, Math.sqrt(RECOGNITION_PIXELS / (bitmap.width * bitmap.height)));
    const width = Math.max(1, Math.round(bitmap.width * scale));
    const height = Math.max(1, Math.round(bitmap.height * scale));
    return drawnPicture(width, height, (context) => {
      // A scan reduced more than twice over (600 dpi and up) keeps its thin strokes only with
      // the finer filter; a smaller reduction stays sharper with the plain one.
      if (scale < 0.5) context.imageSmoothingQuality = "high";
      context.drawImage(bitmap, 0, 0, width, height);
      bitmap.close();
    });
  } finally {
    bitmap.close();
  }
}

export async function imageText(bytes: Uint8Array, options: ImportOptions = {}): Promise<string> {
  throwIfAborted(options.signal);
  if (bytes.length > FILE_LIMIT_BYTES) throw new Error(IMAGE_TOO_LARGE);
  checkedImageType(bytes);
  await startTextRecognition(options.language);
  throwIfAborted(options.signal);
  const picture = await recognitionPicture(bytes);
  throwIfAborted(options.signal);
  const text = await recognizeText(picture, options);
  options.notice?.(OCR_NOTICE);
  return escapeMarkdownText(text);
}
