import { expect, test } from "vitest";
import { cleanSettings, styleVariables, appliedStatus, widthLine } from "../../../../src/writer/appearance/appearance-settings";

const defaults = { size: "15", writerFont: "mono", readerFont: "serif", width: "680", spacing: "1.8", mode: "light", skin: "paper" };

test.each([
  ["nothing stored", {}, defaults],
  ["an array", ["dark"], defaults],
  ["null", null, defaults],
  ["size 16 is no choice, dark mode is kept", { size: "16", mode: "dark" }, { ...defaults, mode: "dark" }],
  ["a number where a string is stored", { size: 17, spacing: 2 }, defaults],
  ["every valid value kept, unknown keys dropped", {
    size: "28", writerFont: "serif", readerFont: "mono", width: "1040", spacing: "2", mode: "system", skin: "ember", extra: "x",
  }, { size: "28", writerFont: "serif", readerFont: "mono", width: "1040", spacing: "2", mode: "system", skin: "ember" }],
  ["values match exactly, not by case or spacing", { mode: "Dark", skin: " grove", width: "800" }, { ...defaults, width: "800" }],
])("cleanSettings: %s", (_, stored, expected) => {
  const clean = cleanSettings(stored);
  expect(clean).toEqual(expected);
  // Written back with its keys in a fixed order.
  expect(Object.keys(clean)).toEqual(["size", "writerFont", "readerFont", "width", "spacing", "mode", "skin"]);
});

test("the style variables add 3 to the reader size as a number and map fonts and widths", () => {
  const variables = styleVariables({ ...defaults, size: "17", writerFont: "sans", width: "800", spacing: "2" });
  expect(variables).toMatchObject({
    "--writer-font-size": "17px",
    "--reader-font-size": "20px",
    "--writer-font": "var(--font-ui)",
    "--reader-font": "var(--font-prose)",
    "--reader-width": "800px",
    "--writer-line-height": "2",
    "--appearance-preview-reading-size": "20px",
    "--appearance-preview-width": "82%",
  });
  expect(styleVariables({ ...defaults, width: "1040" })["--appearance-preview-width"]).toBe("100%");
  expect(widthLine({ ...defaults, width: "1040" })).toBe("Reading width · Wide");
  expect(appliedStatus({ ...defaults, skin: "harbor", mode: "system" })).toEqual({
    text: "Preview: Harbor · System",
    label: "Harbor System appearance applied. Your document and exports are unchanged.",
  });
});
