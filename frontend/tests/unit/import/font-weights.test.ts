import { expect, test } from "vitest";
import { isBoldFontName } from "../../../src/import/pdf/font-weights";

test.each([
  ["AAAAAC+TimesNewRomanPS-BoldMT", true],
  ["Arial,Bold", true],
  ["Calibri-BoldItalic", true],
  ["LiberationSans-Bold", true],
  ["HelveticaNeue-BoldCond", true],
  ["Lato-Black", true],
  ["MyriadPro-Bd", true],
  ["CHJOZT+CMBX12", true],
  ["AAAAAD+SFBX1000", true],
  ["TimesNewRomanPSMT", false],
  ["KoPubDotumMedium", false],
  ["CMR10", false],
  ["BDFONT+Times-Italic", false],
])("%s is bold: %s", (name, bold) => {
  expect(isBoldFontName(name)).toBe(bold);
});
