import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";
import { expect, test } from "vitest";
import { gzipReproducibly, ocrAssets, ocrFiles } from "../../../plugins/ocr-assets";

const project = fileURLToPath(new URL("../../..", import.meta.url));

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

test("compression depends on the bytes only, not on the file's name or time", () => {
  const folder = mkdtempSync(join(tmpdir(), "ocr-gzip-"));
  try {
    for (const [name, time] of [["a.traineddata", 1_000], ["b.traineddata", 2_000_000]] as const) {
      writeFileSync(join(folder, name), "model bytes ".repeat(1000));
      utimesSync(join(folder, name), time, time);
    }
    const [a, b] = ["a", "b"].map((name) => gzipReproducibly(join(folder, `${name}.traineddata`)));
    expect(a!.equals(b!)).toBe(true);
    expect(a!.readUInt32LE(4)).toBe(0);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the recognition files: models from Debian's tessdata, each listed with its hash", () => {
  const first = ocrFiles(ocrAssets(project));
  expect(first.map((file) => file.name).sort()).toEqual([
    "NOTICE.json",
    "chi_sim.LICENSE.txt",
    "chi_sim.traineddata.gz",
    "eng.LICENSE.txt",
    "eng.traineddata.gz",
    "osd.LICENSE.txt",
    "osd.traineddata.gz",
    "tesseract-core-simd.wasm.gz",
    "tesseract-core.wasm.gz",
    "tesseract.js-core.LICENSE.txt",
  ]);
  const byName = new Map(first.map((file) => [file.name, file.bytes]));
  for (const language of ["eng", "chi_sim", "osd"]) {
    const gz = byName.get(`${language}.traineddata.gz`)!;
    const tessdata = execFileSync("sh", ["-c", "ls -d /usr/share/tesseract-ocr/*/tessdata | sort | tail -1"]).toString().trim();
    expect(gunzipSync(gz).equals(readFileSync(`${tessdata}/${language}.traineddata`))).toBe(true);
  }
  // Each core is the package's WebAssembly module, compressed.
  for (const core of ["tesseract-core-simd.wasm", "tesseract-core.wasm"]) {
    expect(gunzipSync(byName.get(`${core}.gz`)!).equals(readFileSync(`${project}/node_modules/tesseract.js-core/${core}`))).toBe(true);
  }

  const notice = JSON.parse(byName.get("NOTICE.json")!.toString()) as { file: string; origin: string; sha256: string }[];
  expect(notice.map((entry) => entry.file).sort()).toEqual([...byName.keys()].filter((name) => name !== "NOTICE.json").sort());
  for (const entry of notice) {
    expect(entry.sha256).toBe(sha256(byName.get(entry.file)!));
    expect(entry.origin).not.toBe("");
  }
  expect(notice.find((entry) => entry.file === "tesseract-core-simd.wasm.gz")!.origin).toBe("npm tesseract.js-core@7.0.0 tesseract-core-simd.wasm, gzip -9 -n");
});

test("a machine without the Debian models fails the build with what to install", () => {
  expect(() => ocrAssets(project, "/nonexistent")).toThrow(/install tesseract-ocr-eng, tesseract-ocr-chi-sim and tesseract-ocr-osd/);
});
