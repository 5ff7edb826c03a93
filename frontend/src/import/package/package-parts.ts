// The ZIP container of an Office file, read the careful way: the end record is checked
// before anything is unpacked, and only the parts a reader keeps are inflated, each capped by
// its declared size and all of them by what they really expand to.
import { Unzip, UnzipInflate, type UnzipFile } from "fflate";

/** The reply of the DOCX and Office workers: kept part names to their text. */
export interface PackageParts {
  parts: Record<string, string>;
}

export interface PackageRules {
  /** Most entries the package may hold. */
  maxEntries: number;
  /** Most bytes one kept part may declare, and all kept parts may expand to together. */
  maxKeptBytes: number;
  keep(name: string): boolean;
  /** Parts that must be present. */
  required: readonly string[];
  damaged: string;
  tooLarge: string;
  /** Bytes already unpacked by earlier reads of the same package, counted against `maxKeptBytes`; updated. */
  unpacked?: { bytes: number };
}

const END_RECORD_SIZE = 22;
const MAX_COMMENT = 65_535;
const PIECE_BYTES = 1_024;
const STORED = 0;
const DEFLATE = 8;

function u16(bytes: Uint8Array, at: number): number {
  return bytes[at]! | (bytes[at + 1]! << 8);
}

function u32(bytes: Uint8Array, at: number): number {
  return (u16(bytes, at) + u16(bytes, at + 2) * 65_536) >>> 0;
}

/**
 * The total of entries that the end-of-central-directory record declares, once the record is
 * found where its comment length puts it and its fields agree; null for a damaged container.
 */
export function endRecordEntries(bytes: Uint8Array, maxEntries: number): number | null {
  const lowest = Math.max(0, bytes.length - END_RECORD_SIZE - MAX_COMMENT);
  for (let p = bytes.length - END_RECORD_SIZE; p >= lowest; p--) {
    if (bytes[p] !== 0x50 || bytes[p + 1] !== 0x4b || bytes[p + 2] !== 0x05 || bytes[p + 3] !== 0x06) continue;
    if (p + END_RECORD_SIZE + u16(bytes, p + 20) !== bytes.length) continue;
    const total = u16(bytes, p + 10);
    const sound =
      u16(bytes, p + 4) === 0 &&
      u16(bytes, p + 6) === 0 &&
      u16(bytes, p + 8) === total &&
      total <= maxEntries &&
      u32(bytes, p + 16) + u32(bytes, p + 12) === p;
    return sound ? total : null;
  }
  return null;
}

const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

function joined(chunks: Uint8Array[], length: number): Uint8Array {
  const all = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

/** The kept parts of the package as text; throws an Error with one of the rules' sentences. */
export function readPackageParts(bytes: Uint8Array, rules: PackageRules): Record<string, string> {
  const total = endRecordEntries(bytes, rules.maxEntries);
  if (total === null) throw new Error(rules.damaged);

  const parts: Record<string, string> = {};
  const seen = new Set<string>();
  const unpacked = rules.unpacked ?? { bytes: 0 };
  let recorded: string | null = null;
  const record = (sentence: string) => {
    recorded ??= sentence;
  };

  const onEntry = (file: UnzipFile) => {
    if (recorded !== null) return;
    if (seen.size >= rules.maxEntries || seen.has(file.name)) return record(rules.damaged);
    seen.add(file.name);
    if (!rules.keep(file.name)) return;
    if (file.compression !== STORED && file.compression !== DEFLATE) return record(rules.damaged);
    if ((file.originalSize ?? 0) > rules.maxKeptBytes) return record(rules.tooLarge);
    const chunks: Uint8Array[] = [];
    let size = 0;
    file.ondata = (failure, data, final) => {
      if (recorded !== null) return;
      if (failure) return record(rules.damaged);
      size += data.length;
      unpacked.bytes += data.length;
      if (unpacked.bytes > rules.maxKeptBytes) return record(rules.tooLarge);
      chunks.push(data);
      if (!final) return;
      try {
        parts[file.name] = strictUtf8.decode(joined(chunks, size));
      } catch {
        record(rules.damaged);
      }
    };
    file.start();
  };

  const unzip = new Unzip(onEntry);
  unzip.register(UnzipInflate);
  for (let at = 0; at < bytes.length; at += PIECE_BYTES) {
    const end = Math.min(at + PIECE_BYTES, bytes.length);
    try {
      unzip.push(bytes.subarray(at, end), end === bytes.length);
    } catch {
      record(rules.damaged);
    }
    if (recorded !== null) throw new Error(recorded);
  }
  if (seen.size !== total || rules.required.some((name) => !Object.hasOwn(parts, name))) throw new Error(rules.damaged);
  return parts;
}
