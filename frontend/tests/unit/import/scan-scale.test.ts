import { expect, test } from "vitest";
import type { PdfGraphicsBox } from "../../../src/shared/pdf";
import { scanScale } from "../../../src/import/pdf/scanned-page";

const image = (width: number, height: number, pixelWidth?: number, pixelHeight?: number): PdfGraphicsBox => ({
  x: 0, y: 0, width, height, kind: "image", ...(pixelWidth === undefined ? {} : { pixelWidth, pixelHeight }),
});

test.each([
  ["an A4 scan at 150 dpi is read at its own 150 dpi", [image(595, 842, 1240, 1754)], 1240 / 595],
  ["the largest picture sets the scale, not a finer small one", [image(100, 50, 1000, 500), image(595, 842, 1654, 2339)], 1654 / 595],
  ["an A4 scan at 600 dpi is read at the engine's 300 dpi", [image(595, 842, 4960, 7016)], 300 / 72],
  ["a coarse 72 dpi scan is read no coarser than 108 dpi", [image(595, 842, 595, 842)], 1.5],
  ["a page drawn without a picture is read at 300 dpi", [{ x: 0, y: 0, width: 595, height: 842, kind: "path" } as PdfGraphicsBox], 300 / 72],
  ["a picture of unknown pixel size counts as none", [image(595, 842)], 300 / 72],
])("%s", (_, graphics, scale) => {
  expect(scanScale(graphics)).toBeCloseTo(scale, 6);
});
