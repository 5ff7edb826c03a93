// The worker half of DOCX import: the parts the conversion reads, out of the container. The
// package's relationships name the main part (most often "word/document.xml"), and the main
// part's relationships its styles and numbering, so the container is read in a few passes,
// each unpacking only what the one before named, all within one byte budget.
import { readPackageParts, type PackageRules } from "../package/package-parts";
import { relatedPart, relationshipsPartOf, scanRelationships, type PackageRelationship } from "../package/package-relationships";

export const DOCX_MAX_BYTES = 2_097_152;
export const DOCX_TOO_BIG = "DOCX import supports files up to 2 MiB.";
export const DOCX_DAMAGED = "This DOCX file is damaged or unsupported.";
export const DOCX_TOO_LARGE = "This DOCX document is too large to import.";

export const CONTENT_TYPES_PART = "[Content_Types].xml";
export const PACKAGE_RELATIONSHIPS_PART = "_rels/.rels";
export const DEFAULT_MAIN_PART = "word/document.xml";

/** The main part the package relationships name, or the usual one when they name none. */
export function mainPartName(packageRelationships: readonly PackageRelationship[]): string {
  return relatedPart(packageRelationships, "", "officeDocument") ?? DEFAULT_MAIN_PART;
}

/** A part the main part's relationships name by kind ("styles", "numbering"), else the one beside it by that name. */
export function mainRelatedPart(main: string, mainRelationships: readonly PackageRelationship[], kind: string): string {
  return relatedPart(mainRelationships, main, kind) ?? `${main.slice(0, main.lastIndexOf("/") + 1)}${kind}.xml`;
}

/** A kept part's text by its name in any letter case, as part names compare in a package. */
export function partNamed(parts: Record<string, string>, name: string): string | undefined {
  if (Object.hasOwn(parts, name)) return parts[name];
  const wanted = name.toLowerCase();
  const key = Object.keys(parts).find((key) => key.toLowerCase() === wanted);
  return key === undefined ? undefined : parts[key];
}

const scanned = (text: string | undefined) => (text === undefined ? [] : scanRelationships(text));

export function readDocxParts(bytes: Uint8Array): Record<string, string> {
  if (bytes.length > DOCX_MAX_BYTES) throw new Error(DOCX_TOO_BIG);
  const unpacked = { bytes: 0 };
  const read = (names: readonly string[], required: readonly string[] = []) => {
    const wanted = new Set(names.map((name) => name.toLowerCase()));
    const rules: PackageRules = {
      maxEntries: 256,
      maxKeptBytes: 1_048_576,
      keep: (name) => wanted.has(name.toLowerCase()),
      required,
      damaged: DOCX_DAMAGED,
      tooLarge: DOCX_TOO_LARGE,
      unpacked,
    };
    return readPackageParts(bytes, rules);
  };
  const parts = read([CONTENT_TYPES_PART, PACKAGE_RELATIONSHIPS_PART], [CONTENT_TYPES_PART]);
  const main = mainPartName(scanned(partNamed(parts, PACKAGE_RELATIONSHIPS_PART)));
  const mainRelationships = relationshipsPartOf(main);
  Object.assign(parts, read([main, mainRelationships]));
  if (partNamed(parts, main) === undefined) throw new Error(DOCX_DAMAGED);
  const related = ["styles", "numbering"].map((kind) => mainRelatedPart(main, scanned(partNamed(parts, mainRelationships)), kind));
  return Object.assign(parts, read(related.filter((name) => partNamed(parts, name) === undefined)));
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
