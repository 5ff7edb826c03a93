// The worker half of DOCX import: the five parts the conversion reads, out of the container.
import { readPackageParts } from "../package/package-parts";

export const DOCX_MAX_BYTES = 2_097_152;
export const DOCX_TOO_BIG = "DOCX import supports files up to 2 MiB.";
export const DOCX_DAMAGED = "This DOCX file is damaged or unsupported.";
export const DOCX_TOO_LARGE = "This DOCX document is too large to import.";

const KEPT = new Set([
  "[Content_Types].xml",
  "word/document.xml",
  "word/styles.xml",
  "word/numbering.xml",
  "word/_rels/document.xml.rels",
]);

export function readDocxParts(bytes: Uint8Array): Record<string, string> {
  if (bytes.length > DOCX_MAX_BYTES) throw new Error(DOCX_TOO_BIG);
  return readPackageParts(bytes, {
    maxEntries: 256,
    maxKeptBytes: 1_048_576,
    keep: (name) => KEPT.has(name),
    required: ["word/document.xml", "[Content_Types].xml"],
    damaged: DOCX_DAMAGED,
    tooLarge: DOCX_TOO_LARGE,
  });
}

/** The worker's reply for one request; a failure is always one of this import's sentences. */
export function docxPartsReply(bytes: unknown): { parts: Record<string, string> } | { error: string } {
  try {
    if (!(bytes instanceof Uint8Array) && !Array.isArray(bytes)) throw new Error(DOCX_DAMAGED);
    return { parts: readDocxParts(bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes as number[])) };
  } catch (failure) {
    const message = failure instanceof Error ? failure.message : "";
    const own = message.startsWith("This DOCX") || message.startsWith("DOCX import");
    return { error: own ? message : DOCX_DAMAGED };
  }
}
