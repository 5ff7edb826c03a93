// The PDF fonts as the build ships them: renamed but otherwise the same fonts, read by
// fontkit (the font library the PDF writer's layout engine uses), and the coverage table
// the build derives from their character maps.
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { expect, test } from "vitest";
import { pdfFontFiles } from "../../../plugins/pdf-fonts";
import { isPdfFontCovered, pdfFontCoverage } from "../../../src/shared/pdf-font-coverage";

interface Font {
  familyName: string;
  subfamilyName: string;
  postscriptName: string;
  characterSet: number[];
  numGlyphs: number;
  layout(text: string): { glyphs: { id: number }[] };
}
const fontkit = createRequire(import.meta.url)("fontkit") as { create(buffer: Buffer): Font };
const { files, coverage } = pdfFontFiles(fileURLToPath(new URL("../../..", import.meta.url)));
const face = (style: string) => fontkit.create(Buffer.from(files.get(`fonts/QuorvalexPDFSans-${style}.ttf`) as Uint8Array));

test.each(["Regular", "Bold"])("the %s face carries the new names and still maps and lays out its characters", (style) => {
  const font = face(style);
  expect([font.familyName, font.subfamilyName, font.postscriptName]).toEqual(["Quorvalex PDF Sans", style, `QuorvalexPDFSans-${style}`]);
  expect(font.numGlyphs).toBeGreaterThan(30_000);
  expect(font.layout("Aé中文").glyphs.every((glyph) => glyph.id !== 0)).toBe(true);
  const covered = coverage.reduce((sum, [first, last]) => sum + last - first + 1, 0);
  expect(new Set(font.characterSet).size).toBe(covered);
});

test("the coverage is sorted, disjoint ranges that never touch, from printable ASCII to the CJK extensions", () => {
  expect(pdfFontCoverage).toEqual(coverage);
  expect(coverage.slice(0, 3)).toEqual([[32, 126], [160, 259], [272, 275]]);
  expect(coverage).toContainEqual([0x4e00, 0x9fef]);
  coverage.forEach(([first, last], i) => {
    expect(first).toBeLessThanOrEqual(last);
    if (i > 0) expect(first).toBeGreaterThan(coverage[i - 1]![1] + 1);
  });
  const font = face("Regular");
  expect(coverage.flatMap(([first, last]) => [first, last]).every((point) => font.characterSet.includes(point))).toBe(true);
});

test.each([
  [0x20, true], [0x7e, true], [0x7f, false], [0x1f, false], [0xa0, true], [0x104, false],
  [0x4e2d, true], [0x1f600, false], [0x2fa1d, false],
])("code point %i covered: %s", (point, covered) => {
  expect(isPdfFontCovered(point)).toBe(covered);
});
