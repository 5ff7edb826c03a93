import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { crc32 } from "../../../src/export/docx/crc32";
import { createDocx, packageDocx } from "../../../src/export/docx/create-docx";
import { pngUrl } from "../shared/image-fixtures";

function withFile<T>(bytes: Uint8Array, use: (path: string) => T): T {
  const dir = mkdtempSync(join(tmpdir(), "quorvalex-zip-"));
  try {
    const path = join(dir, "package.zip");
    writeFileSync(path, bytes);
    return use(path);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe("CRC-32", () => {
  test.each([
    ["", 0],
    ["123456789", 0xcbf43926],
    ["The quick brown fox jumps over the lazy dog", 0x414fa339],
  ])("of %j", (text, expected) => {
    expect(crc32(new TextEncoder().encode(text))).toBe(expected);
  });
});

describe("archive", () => {
  const parts = new Map<string, string | Uint8Array>([
    ["a.xml", "<a/>"],
    ["dir/text.txt", "déjà vu 名前"],
    ["bytes.bin", new Uint8Array([0, 255, 10, 13])],
  ]);

  test("unzip tests it clean and reads every entry back, stored, dated 1980-01-01 00:00", () => {
    withFile(packageDocx(parts), (path) => {
      expect(execFileSync("unzip", ["-t", path]).toString()).toContain("No errors detected");
      const listing = execFileSync("zipinfo", ["-l", path]).toString();
      expect(listing.match(/ stor /g)).toHaveLength(3);
      expect(listing.match(/80-Jan-01 00:00/g)).toHaveLength(3);
      expect(execFileSync("unzip", ["-p", path, "dir/text.txt"]).toString()).toBe("déjà vu 名前");
      expect([...execFileSync("unzip", ["-p", path, "bytes.bin"])]).toEqual([0, 255, 10, 13]);
    });
  });

  test("headers: UTF-8 names, no extra fields or data descriptors; the end record points at the central directory", () => {
    const bytes = packageDocx(parts);
    const view = new DataView(bytes.buffer);
    expect(view.getUint32(0, true)).toBe(0x04034b50);
    expect(view.getUint16(6, true)).toBe(0x0800);
    expect(view.getUint16(28, true)).toBe(0);
    const end = bytes.length - 22;
    expect(view.getUint32(end, true)).toBe(0x06054b50);
    expect(view.getUint16(end + 10, true)).toBe(3);
    const centralOffset = view.getUint32(end + 16, true);
    expect(view.getUint32(centralOffset, true)).toBe(0x02014b50);
    expect(centralOffset + view.getUint32(end + 12, true)).toBe(end);
  });

  test("the same text gives byte-identical files", () => {
    const text = `# Same\n\n- a\n- b\n\n![p](${pngUrl(3, 3)})\n`;
    expect(Buffer.from(createDocx(text)).equals(Buffer.from(createDocx(text)))).toBe(true);
  });

  test("an embedded image is stored as its decoded bytes", () => {
    const url = pngUrl(3, 3);
    withFile(createDocx(`![p](${url})`), (path) => {
      expect(execFileSync("unzip", ["-p", path, "word/media/image1.png"]).toString("base64")).toBe(url.split(",")[1]);
    });
  });
});
