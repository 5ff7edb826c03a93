// Smallest image headers the size reader accepts: enough to carry a type and a pixel size;
// and real images, for writers whose output another program decodes.
import { crc32, deflateSync } from "node:zlib";

function base64(bytes: number[] | Uint8Array): string {
  return Buffer.from(bytes).toString("base64");
}

const be16 = (n: number) => [(n >>> 8) & 0xff, n & 0xff];
const be32 = (n: number) => [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];

export function pngBytes(width: number, height: number): number[] {
  const ihdr = [0x49, 0x48, 0x44, 0x52, ...be32(width), ...be32(height), 8, 2, 0, 0, 0];
  return [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...be32(13), ...ihdr, 0, 0, 0, 0];
}

export function jpegBytes(width: number, height: number): number[] {
  const app0 = [0xff, 0xe0, ...be16(16), 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const sof0 = [0xff, 0xc0, ...be16(17), 8, ...be16(height), ...be16(width), 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1];
  return [0xff, 0xd8, ...app0, ...sof0, 0xff, 0xd9];
}

export function pngUrl(width: number, height: number): string {
  return `data:image/png;base64,${base64(pngBytes(width, height))}`;
}

export function jpegUrl(width: number, height: number): string {
  return `data:image/jpeg;base64,${base64(jpegBytes(width, height))}`;
}

/** A PNG data URL of exactly `length` characters: its header followed by zero bytes. */
export function pngUrlOfLength(length: number, width = 1, height = 1): string {
  const prefix = "data:image/png;base64,";
  const characters = length - prefix.length;
  // Unpadded Base64 comes in every length but 4k + 1.
  const byteCount = Math.floor((characters * 3) / 4);
  const bytes = Buffer.alloc(byteCount);
  Buffer.from(pngBytes(width, height)).copy(bytes);
  const url = prefix + base64(bytes).replace(/=+$/, "");
  if (url.length !== length) throw new Error(`no PNG data URL has ${length} characters`);
  return url;
}

/** A real (decodable) RGB PNG file whose rows, each a filter byte and then `width` × 3 bytes, are `rows`. */
export function pngFile(width: number, height: number, rows: Buffer): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** A real (decodable) PNG of one colour. */
export function realPng(width: number, height: number): string {
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x80)]);
  const png = pngFile(width, height, Buffer.concat(Array.from({ length: height }, () => row)));
  return `data:image/png;base64,${png.toString("base64")}`;
}
