// The worker half of XLSX and PPTX import: the parts the conversion reads, out of the
// container, and the one reply the worker gives.
import { readPackageParts } from "../package/package-parts";

export type OfficeKind = "xlsx" | "pptx";

export interface OfficePartsRequest {
  bytes: Uint8Array | number[];
  kind: OfficeKind;
}

export const OFFICE_LIMIT = 8_388_608;
export const OFFICE_TOO_BIG = "Office import supports files up to 8 MiB.";
export const OFFICE_DAMAGED = "This Office document is damaged or unsupported.";
export const OFFICE_TOO_LARGE = "This Office document is too large to import.";
const OFFICE_FAILED = "This Office document could not be imported.";
const OWN_SENTENCES = new Set([OFFICE_TOO_BIG, OFFICE_DAMAGED, OFFICE_TOO_LARGE]);

const MAIN_PART: Record<OfficeKind, string> = { xlsx: "xl/workbook.xml", pptx: "ppt/presentation.xml" };
const KEPT: Record<OfficeKind, (name: string) => boolean> = {
  xlsx: (name) =>
    ["xl/workbook.xml", "xl/styles.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"].includes(name) ||
    /^xl\/worksheets\/sheet\d+\.xml$/.test(name),
  pptx: (name) =>
    ["ppt/presentation.xml", "ppt/_rels/presentation.xml.rels"].includes(name) ||
    /^ppt\/slides\/(?:_rels\/)?slide\d+\.xml(?:\.rels)?$/.test(name) ||
    /^ppt\/charts\/chart\d+\.xml$/.test(name),
};

export function officeParts(bytes: Uint8Array, kind: OfficeKind): Record<string, string> {
  if (bytes.length > OFFICE_LIMIT) throw new Error(OFFICE_TOO_BIG);
  if (bytes.length < 22 || bytes[0] !== 0x50 || bytes[1] !== 0x4b) throw new Error(OFFICE_DAMAGED);
  return readPackageParts(bytes, {
    maxEntries: 2_048,
    maxKeptBytes: 4_194_304,
    keep: KEPT[kind],
    required: [MAIN_PART[kind]],
    damaged: OFFICE_DAMAGED,
    tooLarge: OFFICE_TOO_LARGE,
  });
}

/** The worker's reply; a failure is always one of this import's fixed sentences. */
export function officePartsReply(request: unknown): { parts: Record<string, string> } | { error: string } {
  try {
    const { bytes, kind } = (request ?? {}) as Partial<OfficePartsRequest>;
    if (kind !== "xlsx" && kind !== "pptx") throw new Error(OFFICE_FAILED);
    if (!(bytes instanceof Uint8Array) && !Array.isArray(bytes)) throw new Error(OFFICE_DAMAGED);
    return { parts: officeParts(bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes), kind) };
  } catch (failure) {
    const message = failure instanceof Error ? failure.message : "";
    return { error: OWN_SENTENCES.has(message) ? message : OFFICE_FAILED };
  }
}
