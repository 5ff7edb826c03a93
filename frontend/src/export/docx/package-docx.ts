// The ZIP archive of a package: every entry stored uncompressed, dated 1980-01-01 00:00 and
// named in UTF-8, so the same parts always give the same bytes.
import { crc32 } from "./crc32";

const LOCAL_HEADER = 30;
const CENTRAL_HEADER = 46;
const END_RECORD = 22;
const VERSION = 20;
const UTF8_NAMES = 0x0800;
const DOS_DATE_1980_01_01 = 33;

interface Entry {
  name: Uint8Array;
  data: Uint8Array;
  crc: number;
  offset: number;
}

/** The archive of `parts`, in their order; text is written as UTF-8. */
export function packageDocx(parts: ReadonlyMap<string, string | Uint8Array>): Uint8Array {
  const encoder = new TextEncoder();
  const entries: Entry[] = [];
  let offset = 0;
  let centralSize = 0;
  for (const [name, content] of parts) {
    const data = typeof content === "string" ? encoder.encode(content) : content;
    const entry = { name: encoder.encode(name), data, crc: crc32(data), offset };
    entries.push(entry);
    offset += LOCAL_HEADER + entry.name.length + data.length;
    centralSize += CENTRAL_HEADER + entry.name.length;
  }

  const bytes = new Uint8Array(offset + centralSize + END_RECORD);
  const view = new DataView(bytes.buffer);
  let at = 0;
  const u16 = (value: number) => {
    view.setUint16(at, value, true);
    at += 2;
  };
  const u32 = (value: number) => {
    view.setUint32(at, value, true);
    at += 4;
  };
  const put = (data: Uint8Array) => {
    bytes.set(data, at);
    at += data.length;
  };
  // Version needed, flags, method (stored), time, date, CRC-32 and both sizes: the same in both headers.
  const common = (entry: Entry) => {
    u16(VERSION);
    u16(UTF8_NAMES);
    u16(0);
    u16(0);
    u16(DOS_DATE_1980_01_01);
    u32(entry.crc);
    u32(entry.data.length);
    u32(entry.data.length);
    u16(entry.name.length);
    u16(0);
  };

  for (const entry of entries) {
    u32(0x04034b50);
    common(entry);
    put(entry.name);
    put(entry.data);
  }
  for (const entry of entries) {
    u32(0x02014b50);
    u16(VERSION);
    common(entry);
    u16(0); // comment length
    u16(0); // disk number
    u16(0); // internal attributes
    u32(0); // external attributes
    u32(entry.offset);
    put(entry.name);
  }
  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(entries.length);
  u16(entries.length);
  u32(centralSize);
  u32(offset);
  u16(0);
  return bytes;
}
