// PNG and JPEG bytes as the data URLs that documents embed.
import { checkEmbeddedImage } from "../../shared/embedded-image";

export const EMBEDDED_IMAGE_MAX_BYTES = 750_000;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** The data URL of PNG or JPEG bytes, checked as an embedded image. */
export function imageBytesToDataUrl(bytes: Uint8Array): string {
  if (bytes.length > EMBEDDED_IMAGE_MAX_BYTES) throw new Error("Choose a PNG or JPEG image smaller than 750 kB.");
  const type = bytes[0] === 0x89 ? "png" : "jpeg";
  const url = `data:image/${type};base64,${bytesToBase64(bytes)}`;
  if (!checkEmbeddedImage(url)) throw new Error("Choose a PNG or JPEG image.");
  return url;
}
