// A picked, pasted or dropped image made to fit the embedded-image budget: kept as it is
// when it already fits, otherwise drawn smaller and encoded again.
import { imageSize } from "image-size";
import { imageBytesToDataUrl, EMBEDDED_IMAGE_MAX_BYTES } from "./image-data-url";

export const INSERTED_IMAGE_MAX_BYTES = 20_971_520;
export const INSERTED_IMAGE_MAX_PIXELS = 64_000_000;
export const PREPARED_MAX_SIDE = 2_000;
const ATTEMPTS = 6;
const SCALE_STEP = 0.72;

export interface PreparedImage {
  uri: string;
}

type SourceType = "image/png" | "image/jpeg" | "image/webp";

const TOO_MANY_PIXELS = "Choose an image with no more than 64 million pixels.";

function ascii(bytes: Uint8Array, from: number, to: number): string {
  return String.fromCharCode(...bytes.subarray(from, to));
}

function sourceType(bytes: Uint8Array): SourceType | null {
  if (bytes[0] === 0x89 && bytes[1] === 0x50) return "image/png";
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return "image/jpeg";
  if (ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 12) === "WEBP") return "image/webp";
  return null;
}

// The header's claim is enough to refuse: a huge image is never handed to the decoder.
function refuseHugeHeader(bytes: Uint8Array): void {
  let size: { width?: number; height?: number };
  try {
    size = imageSize(bytes);
  } catch {
    return; // the decoder gives its own error for what the header reader cannot read
  }
  if ((size.width ?? 0) * (size.height ?? 0) > INSERTED_IMAGE_MAX_PIXELS) throw new Error(TOO_MANY_PIXELS);
}

function decodedLength(dataUrl: string): number {
  const base64 = dataUrl.length - dataUrl.indexOf(",") - 1;
  return Math.ceil(base64 / 4) * 3;
}

function keptAsItIs(bytes: Uint8Array, bitmap: ImageBitmap): string | null {
  if (bitmap.width > PREPARED_MAX_SIDE || bitmap.height > PREPARED_MAX_SIDE) return null;
  if (Math.ceil(bytes.length / 3) * 4 > EMBEDDED_IMAGE_MAX_BYTES) return null;
  try {
    return imageBytesToDataUrl(bytes);
  } catch {
    return null; // WebP, or a PNG or JPEG the embedded check refuses: encode it again
  }
}

function reencoded(bitmap: ImageBitmap, type: SourceType): string {
  const output = type === "image/jpeg" ? "image/jpeg" : "image/png";
  let scale = Math.min(1, PREPARED_MAX_SIDE / Math.max(bitmap.width, bitmap.height));
  for (let attempt = 0; attempt < ATTEMPTS; attempt++) {
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(bitmap.width * scale));
    canvas.height = Math.max(1, Math.round(bitmap.height * scale));
    const context = canvas.getContext("2d");
    if (!context) throw new Error("Image preparation is unavailable.");
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    const url = canvas.toDataURL(output, 0.86 - 0.06 * attempt);
    if (decodedLength(url) < EMBEDDED_IMAGE_MAX_BYTES) return url;
    scale *= SCALE_STEP;
  }
  throw new Error("This image could not fit in the document. Resize it before inserting.");
}

export async function prepareInsertedImage(bytes: Uint8Array): Promise<PreparedImage> {
  if (bytes.length > INSERTED_IMAGE_MAX_BYTES) throw new Error("Choose an image smaller than 20 MiB.");
  const type = sourceType(bytes);
  if (!type) throw new Error("Choose a PNG, JPEG or WebP image.");
  refuseHugeHeader(bytes);
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type }));
  try {
    if (bitmap.width * bitmap.height > INSERTED_IMAGE_MAX_PIXELS) throw new Error(TOO_MANY_PIXELS);
    return { uri: keptAsItIs(bytes, bitmap) ?? reencoded(bitmap, type) };
  } finally {
    bitmap.close();
  }
}
