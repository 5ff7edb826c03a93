// Just enough of the TrueType file format for the build: the table directory, the Unicode
// character map and the naming table.

export interface FontTable {
  tag: string;
  data: Uint8Array;
}

export interface FontFile {
  version: number;
  tables: FontTable[];
}

const view = (bytes: Uint8Array) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

export function readFont(bytes: Uint8Array): FontFile {
  const data = view(bytes);
  const count = data.getUint16(4);
  const tables: FontTable[] = [];
  for (let i = 0; i < count; i++) {
    const record = 12 + 16 * i;
    const tag = String.fromCharCode(...bytes.subarray(record, record + 4));
    const offset = data.getUint32(record + 8);
    tables.push({ tag, data: bytes.subarray(offset, offset + data.getUint32(record + 12)) });
  }
  return { version: data.getUint32(0), tables };
}

function table(font: FontFile, tag: string): Uint8Array {
  const found = font.tables.find((candidate) => candidate.tag === tag);
  if (!found) throw new Error(`the font has no ${tag} table`);
  return found.data;
}

function checksum(bytes: Uint8Array): number {
  const padded = new Uint8Array((bytes.length + 3) & ~3);
  padded.set(bytes);
  const data = view(padded);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + data.getUint32(i)) >>> 0;
  return sum;
}

/** The font file of `font`: tables in tag order, each on a four-byte boundary, checksums set. */
export function writeFont(font: FontFile): Uint8Array {
  const tables = [...font.tables].sort((a, b) => (a.tag < b.tag ? -1 : a.tag > b.tag ? 1 : 0));
  const headerSize = 12 + 16 * tables.length;
  const size = tables.reduce((end, entry) => end + ((entry.data.length + 3) & ~3), headerSize);
  const bytes = new Uint8Array(size);
  const data = view(bytes);
  const power = 2 ** Math.floor(Math.log2(tables.length));
  data.setUint32(0, font.version);
  data.setUint16(4, tables.length);
  data.setUint16(6, power * 16);
  data.setUint16(8, Math.log2(power));
  data.setUint16(10, tables.length * 16 - power * 16);
  let offset = headerSize;
  let headOffset = -1;
  tables.forEach((entry, i) => {
    const record = 12 + 16 * i;
    for (let c = 0; c < 4; c++) bytes[record + c] = entry.tag.charCodeAt(c);
    const content = entry.data.slice();
    // The head table's checksum is taken with its adjustment field zeroed.
    if (entry.tag === "head") {
      view(content).setUint32(8, 0);
      headOffset = offset;
    }
    data.setUint32(record + 4, checksum(content));
    data.setUint32(record + 8, offset);
    data.setUint32(record + 12, content.length);
    bytes.set(content, offset);
    offset += (content.length + 3) & ~3;
  });
  if (headOffset >= 0) data.setUint32(headOffset + 8, (0xb1b0afba - checksum(bytes)) >>> 0);
  return bytes;
}

/** Every code point that the Unicode character map maps to a glyph, ascending. */
export function mappedCodePoints(font: FontFile): number[] {
  const cmap = table(font, "cmap");
  const data = view(cmap);
  const subtables = Array.from({ length: data.getUint16(2) }, (_, i) => ({
    platform: data.getUint16(4 + 8 * i),
    encoding: data.getUint16(6 + 8 * i),
    offset: data.getUint32(8 + 8 * i),
  }));
  const unicode = (s: { platform: number; encoding: number }) => s.platform === 0 || (s.platform === 3 && (s.encoding === 1 || s.encoding === 10));
  const full = subtables.find((s) => unicode(s) && data.getUint16(s.offset) === 12);
  const basic = subtables.find((s) => unicode(s) && data.getUint16(s.offset) === 4);
  const points = new Set<number>();
  if (full) {
    const groups = data.getUint32(full.offset + 12);
    for (let g = 0; g < groups; g++) {
      const group = full.offset + 16 + 12 * g;
      const first = data.getUint32(group);
      const glyph = data.getUint32(group + 8);
      for (let point = first; point <= data.getUint32(group + 4); point++) {
        if (glyph + point - first !== 0) points.add(point);
      }
    }
  } else if (basic) {
    const at = basic.offset;
    const segments = data.getUint16(at + 6) / 2;
    const ends = at + 14;
    const starts = ends + 2 * segments + 2;
    const deltas = starts + 2 * segments;
    const rangeOffsets = deltas + 2 * segments;
    for (let s = 0; s < segments; s++) {
      const start = data.getUint16(starts + 2 * s);
      const delta = data.getUint16(deltas + 2 * s);
      const rangeOffset = data.getUint16(rangeOffsets + 2 * s);
      for (let point = start; point <= data.getUint16(ends + 2 * s) && point !== 0xffff; point++) {
        const index = rangeOffset === 0 ? point : data.getUint16(rangeOffsets + 2 * s + rangeOffset + 2 * (point - start));
        const glyph = rangeOffset !== 0 && index === 0 ? 0 : (index + delta) & 0xffff;
        if (glyph !== 0) points.add(point);
      }
    }
  } else {
    throw new Error("the font has no Unicode character map");
  }
  return [...points].sort((a, b) => a - b);
}

/** Ascending code points as inclusive [first, last] ranges, adjacent ones joined. */
export function codePointRanges(points: readonly number[]): [number, number][] {
  const ranges: [number, number][] = [];
  for (const point of points) {
    const last = ranges.at(-1);
    if (last && point === last[1] + 1) last[1] = point;
    else ranges.push([point, point]);
  }
  return ranges;
}

const NAMED_IDS = new Set([1, 3, 4, 6, 16, 18, 21, 25]);

function encodeName(text: string, platform: number): Uint8Array {
  if (platform === 1) return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
  const bytes = new Uint8Array(text.length * 2);
  for (let i = 0; i < text.length; i++) view(bytes).setUint16(2 * i, text.charCodeAt(i));
  return bytes;
}

function decodeName(bytes: Uint8Array, platform: number): string {
  if (platform === 1) return String.fromCharCode(...bytes);
  let text = "";
  for (let i = 0; i + 1 < bytes.length; i += 2) text += String.fromCharCode(view(bytes).getUint16(i));
  return text;
}

/**
 * The font with its family and PostScript names replaced in every name that carries them
 * (family, unique id, full name, PostScript name and their typographic forms).
 */
export function renameFont(font: FontFile, names: { family: [string, string]; postscript: [string, string] }): FontFile {
  const name = table(font, "name");
  const data = view(name);
  if (data.getUint16(0) !== 0) throw new Error("the font's naming table is not of format 0");
  const count = data.getUint16(2);
  const storage = data.getUint16(4);
  const strings: Uint8Array[] = [];
  const records = new Uint8Array(name.subarray(6, 6 + 12 * count));
  for (let i = 0; i < count; i++) {
    const record = 6 + 12 * i;
    const platform = data.getUint16(record);
    const start = storage + data.getUint16(record + 10);
    let bytes = name.subarray(start, start + data.getUint16(record + 8));
    if (NAMED_IDS.has(data.getUint16(record + 6))) {
      const text = decodeName(bytes, platform).replaceAll(names.family[0], names.family[1]).replaceAll(names.postscript[0], names.postscript[1]);
      bytes = encodeName(text, platform);
    }
    strings.push(bytes);
  }
  const header = 6 + 12 * count;
  const renamed = new Uint8Array(header + strings.reduce((sum, bytes) => sum + bytes.length, 0));
  const out = view(renamed);
  out.setUint16(2, count);
  out.setUint16(4, header);
  renamed.set(records, 6);
  let offset = 0;
  strings.forEach((bytes, i) => {
    out.setUint16(6 + 12 * i + 8, bytes.length);
    out.setUint16(6 + 12 * i + 10, offset);
    renamed.set(bytes, header + offset);
    offset += bytes.length;
  });
  return { version: font.version, tables: font.tables.map((entry) => (entry.tag === "name" ? { tag: "name", data: renamed } : entry)) };
}
