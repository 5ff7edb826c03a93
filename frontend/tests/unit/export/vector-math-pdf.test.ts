// Formula SVG as the PDF writer's layout library draws it: each formula on a page of its own,
// judged by Poppler (rendered ink in the text colour, no font) and qpdf.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { equationVector, type VectorEquation } from "../../../src/export/math/math-export";
import { isFontRangeWait } from "../../../src/shared/mathjax/font-range-wait";

const pdfmake = createRequire(import.meta.url)("pdfmake") as {
  setFonts(fonts: object): void;
  setUrlAccessPolicy(policy: () => boolean): void;
  setLocalAccessPolicy(policy: () => boolean): void;
  createPdf(document: object): { getBuffer(): Promise<Buffer> };
};

const formulas = [
  ["fraction and root", "\\frac{\\sqrt{a^2+b^2}}{2}", true],
  ["matrix", "\\begin{pmatrix}1&0\\\\0&1\\end{pmatrix}", true],
  ["sum with limits", "\\sum_{i=1}^{n} x_i", true],
  ["accents and a stretched pair", "\\left[\\hat{x}+\\vec{v}\\right]", false],
  ["letters outside the base font", "\\mathbb{R} \\text{ Ωж}", false],
] as const;

const INK = [0x29, 0x2e, 0x2a];
// Pixels to the point in the rendered pages.
const SCALE = 4;
let dir: string;
let pdf: string;
const drawn: VectorEquation[] = [];

/** The drawing once the font ranges it needs have loaded, as the PDF job waits for them. */
async function drawing(tex: string, display: boolean): Promise<VectorEquation> {
  for (;;) {
    try {
      return equationVector(tex, display);
    } catch (failure) {
      if (!isFontRangeWait(failure)) throw failure;
      await failure.retry;
    }
  }
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "quorvalex-vector-"));
  pdfmake.setFonts({ Roboto: { normal: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" } });
  pdfmake.setUrlAccessPolicy(() => false);
  pdfmake.setLocalAccessPolicy(() => true);
  for (const [, tex, display] of formulas) drawn.push(await drawing(tex, display));
  const content = drawn.map((equation, i) => ({ svg: equation.svg, width: equation.width, height: equation.height, pageBreak: i > 0 ? "before" : undefined }));
  pdf = join(dir, "formulas.pdf");
  writeFileSync(pdf, await pdfmake.createPdf({ content, pageSize: "A4", pageMargins: 48 }).getBuffer());
}, 120_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

test("the file passes qpdf, has a page per formula and draws them without any font", () => {
  execFileSync("qpdf", ["--check", pdf]);
  expect(execFileSync("pdfinfo", [pdf]).toString()).toMatch(/Pages:\s+5\n/);
  expect(execFileSync("pdffonts", [pdf]).toString().trim().split("\n")).toHaveLength(2); // the heading lines only
}, 60_000);

test.each(formulas.map(([name], page) => [name, page] as const))("%s is drawn in the text colour within its box", (_name, page) => {
  const prefix = join(dir, `page-${page}`);
  const { width: w, height: h } = drawn[page]!;
  // Only the corner that holds the box and a margin as wide again around it is rendered.
  const crop = (side: number) => `${Math.ceil((side + 2 * 48) * SCALE)}`;
  execFileSync("pdftoppm", ["-r", `${72 * SCALE}`, "-f", `${page + 1}`, "-l", `${page + 1}`, "-W", crop(w), "-H", crop(h), "-singlefile", pdf, prefix]);
  const image = readFileSync(`${prefix}.ppm`);
  // "P6\n<width> <height>\n255\n" then RGB triples.
  const [, width, height] = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(image.subarray(0, 32).toString("latin1"))!.map(Number);
  const pixels = image.subarray(image.length - width! * height! * 3);
  let ink = 0;
  let right = 0;
  let bottom = 0;
  for (let i = 0; i < pixels.length; i += 3) {
    if (pixels[i]! === INK[0] && pixels[i + 1]! === INK[1] && pixels[i + 2]! === INK[2]) {
      ink++;
      right = Math.max(right, (i / 3) % width!);
      bottom = Math.max(bottom, Math.floor(i / 3 / width!));
    }
  }
  expect(ink).toBeGreaterThan(10);
  // The ink stays inside the box that the size announces, at the page margin.
  expect(right).toBeLessThanOrEqual((48 + w) * SCALE + 2);
  expect(bottom).toBeLessThanOrEqual((48 + h) * SCALE + 2);
}, 60_000);
