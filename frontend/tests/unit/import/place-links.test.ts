import { expect, test } from "vitest";
import type { PdfTextBox } from "../../../src/shared/pdf";
import { placeLinks } from "../../../src/import/pdf/page-links";

/** One text box, half an em a character. */
const box = (text: string, x: number, y: number): PdfTextBox => ({ x, y, width: text.length * 6, height: 12, text, size: 12, font: "f" });
const area = (x: number, y: number, width: number) => ({ x, y, width, height: 12 });

const boxes = [box("Read the manual online today.", 60, 100), box("See page 4 and page 4 again.", 60, 120)];
const markdown = "Read the manual online today.\n\nSee page 4 and page 4 again.\n\n![Figure](data:image/png;base64,manual \"PDF figure 1.750x\")";

test.each([
  ["words the area covers, found once", [{ target: "https://example.test/m", area: area(60 + 9 * 6, 100, 13 * 6) }], "Read the [manual online](https://example.test/m) today.", []],
  ["words the page holds twice", [{ target: "#source-page-4", area: area(60 + 9 * 6, 120, 6) }], "See page 4 and page 4 again.", ["#source-page-4"]],
  ["a link without an area, listed once for two annotations", [{ target: "#source-page-2", area: null }, { target: "#source-page-2", area: null }], "Read the manual", ["#source-page-2"]],
  ["an area over no text", [{ target: "https://example.test/x", area: area(300, 400, 50) }], "Read the manual", ["https://example.test/x"]],
])("%s", (_, links, contains, unplaced) => {
  const placed = placeLinks(markdown, links, boxes);
  expect(placed.markdown).toContain(contains);
  expect(placed.markdown).toContain("base64,manual ");
  expect(placed.unplaced).toEqual(unplaced);
});
