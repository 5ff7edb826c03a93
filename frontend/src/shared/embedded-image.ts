// Which data URLs the program accepts as embedded images: Base64 PNG or JPEG within the
// PDF writer's limits, whose bytes really are of the declared type.
import { imageSize } from "image-size";

export interface ImageSize {
  width: number;
  height: number;
}

const EMBEDDED_IMAGE = /^data:image\/(png|jpeg);base64,[A-Za-z0-9+/=]+$/;

export const IMAGE_MAX_BASE64 = 1_048_576;
export const IMAGE_MAX_SIDE = 8_192;
export const IMAGE_MAX_PIXELS = 16_000_000;

// The image library names a JPEG "jpg".
const LIBRARY_TYPE = { png: "png", jpeg: "jpg" } as const;

// A plain loop: a mapping `Uint8Array.from` over the string is ten times slower, and every
// preview render checks every figure.
export function binaryBytes(binary: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The Base64 part of a Base64 data URL. */
export function base64Of(dataUrl: string): string {
  return dataUrl.slice(dataUrl.indexOf(",") + 1);
}

/** The pixel size of an embedded PNG or JPEG data URL, or null when `source` is not one. */
export function checkEmbeddedImage(source: string): ImageSize | null {
  const declared = EMBEDDED_IMAGE.exec(source)?.[1] as "png" | "jpeg" | undefined;
  if (declared === undefined) return null;
  const base64 = base64Of(source);
  if (base64.length > IMAGE_MAX_BASE64) throw new Error("An embedded image exceeds the PDF image limit.");

  let bytes: Uint8Array;
  try {
    bytes = binaryBytes(atob(base64));
  } catch {
    throw new Error("An embedded image is invalid.");
  }

  let read: { width?: number; height?: number; type?: string };
  try {
    read = imageSize(bytes);
  } catch {
    throw new Error("An embedded image could not be read.");
  }

  const { width, height } = read;
  if (!width || !height || width * height > IMAGE_MAX_PIXELS || Math.max(width, height) > IMAGE_MAX_SIDE) {
    throw new Error("An embedded image exceeds the PDF pixel limit.");
  }
  if (read.type !== LIBRARY_TYPE[declared]) throw new Error("The embedded image type does not match its contents.");
  return { width, height };
}
