// Images that a document names by a path relative to its folder: read through the desktop
// host for the preview, and written into the text as data URLs for export.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { loadOnce } from "../../page/load-once";
import { imageBytesToDataUrl } from "./image-data-url";
import type { ImageMap } from "../preview/preview-messages";

type ImagePair = [source: string, bytes: number[] | null];

// The parser comes with the first text that has an image, never on the way to the first paint.
const loadScan = loadOnce(() => import("./document-image-scan"));

function decodedReference(src: string): string {
  try {
    return decodeURIComponent(src);
  } catch {
    return src;
  }
}

/** Every image reference holds it: a text without it needs no image read. */
export const IMAGE_REFERENCE_MARK = "![";

/** The distinct relative image references of a text, in order, at most 16; none outside the desktop host. */
export async function documentImageReferences(text: string): Promise<string[]> {
  if (!isDesktop || !text.includes(IMAGE_REFERENCE_MARK)) return [];
  return (await loadScan()).relativeReferences(text);
}

/** Reference to data URL, for every one of `references` whose image could be read. */
export async function readDocumentImages(references: readonly string[]): Promise<ImageMap> {
  const images: ImageMap = Object.create(null);
  if (references.length === 0) return images;
  const sent = references.map(decodedReference);
  const pairs = await invokeCommand<ImagePair[]>("read_writer_images", { sources: sent });
  for (const [source, bytes] of pairs) {
    if (!bytes) continue;
    let url: string;
    try {
      url = imageBytesToDataUrl(Uint8Array.from(bytes));
    } catch {
      continue;
    }
    references.forEach((reference, index) => {
      if (sent[index] === source) images[reference] = url;
    });
  }
  return images;
}

/** Reference (as the parser gives `src`) to data URL, for every relative image that could be read. */
export async function resolveDocumentImages(text: string): Promise<ImageMap> {
  return readDocumentImages(await documentImageReferences(text));
}

/** The text with every resolved relative image written inline as its data URL. */
export async function inlineDocumentImages(text: string): Promise<string> {
  const images = await resolveDocumentImages(text);
  if (Object.keys(images).length === 0) return text;
  return (await loadScan()).inlineImages(text, images);
}
