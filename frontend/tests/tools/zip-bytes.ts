// ZIP files written byte by byte, so tests can build packages that no archiver would:
// lying sizes, surplus entries, unknown methods, truncated or displaced directories.
import { deflateSync } from "fflate";

export interface ZipEntry {
  name: string;
  data: string | Uint8Array;
  /** 0 stored, 8 deflate (the default), anything else as given. */
  method?: number;
  /** The uncompressed size written in the headers, in place of the real one. */
  declaredSize?: number;
  /** Bytes written as the entry's compressed data, in place of `data` packed. */
  packed?: Uint8Array;
}

export interface ZipShape {
  comment?: string;
  /** Bytes after the end record. */
  trailing?: Uint8Array;
  /** The total of entries the end record declares, in place of the real one. */
  declaredTotal?: number;
  /** Central directory bytes left out (a truncated directory). */
  cutDirectory?: number;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(data: Uint8Array): number {
  let crc = 0xffffffff;
  for (const byte of data) crc = CRC_TABLE[(crc ^ byte) & 0xff]! ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

class Bytes {
  private readonly chunks: number[] = [];
  get length(): number {
    return this.chunks.length;
  }
  u16(value: number): this {
    this.chunks.push(value & 0xff, (value >>> 8) & 0xff);
    return this;
  }
  u32(value: number): this {
    return this.u16(value & 0xffff).u16(value >>> 16);
  }
  add(bytes: Uint8Array): this {
    for (const byte of bytes) this.chunks.push(byte);
    return this;
  }
  done(): Uint8Array {
    return Uint8Array.from(this.chunks);
  }
}

const encoder = new TextEncoder();

export function zipBytes(entries: readonly ZipEntry[], shape: ZipShape = {}): Uint8Array {
  const out = new Bytes();
  const directory = new Bytes();
  for (const entry of entries) {
    const raw = typeof entry.data === "string" ? encoder.encode(entry.data) : entry.data;
    const method = entry.method ?? 8;
    const packed = entry.packed ?? (method === 8 ? deflateSync(raw) : raw);
    const name = encoder.encode(entry.name);
    const size = entry.declaredSize ?? raw.length;
    const offset = out.length;
    const header = (b: Bytes) => b.u16(20).u16(0x0800).u16(method).u16(0).u16(0x21).u32(crc32(raw)).u32(packed.length).u32(size).u16(name.length);
    header(out.u32(0x04034b50)).u16(0).add(name).add(packed);
    header(directory.u32(0x02014b50).u16(20)).u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset).add(name);
  }
  const directoryBytes = directory.done();
  const kept = directoryBytes.subarray(0, directoryBytes.length - (shape.cutDirectory ?? 0));
  const start = out.length;
  out.add(kept);
  const comment = encoder.encode(shape.comment ?? "");
  const total = shape.declaredTotal ?? entries.length;
  out.u32(0x06054b50).u16(0).u16(0).u16(total).u16(total).u32(directoryBytes.length).u32(start).u16(comment.length).add(comment);
  if (shape.trailing) out.add(shape.trailing);
  return out.done();
}
