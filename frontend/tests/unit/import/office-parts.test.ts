// The XLSX and PPTX container reader, and the worker's reply that only ever carries a sentence.
import { describe, expect, test } from "vitest";
import { officePartsReply } from "../../../src/import/office/office-parts";
import { zipBytes, type ZipEntry } from "../../tools/zip-bytes";

const DAMAGED = "This Office document is damaged or unsupported.";
const workbook: ZipEntry = { name: "xl/workbook.xml", data: "<workbook/>" };

describe("officeParts", () => {
  test("keeps the workbook's parts and numbered sheets only", () => {
    const entries: ZipEntry[] = [
      workbook,
      { name: "xl/sharedStrings.xml", data: "<sst/>" },
      { name: "xl/worksheets/sheet12.xml", data: "<worksheet/>" },
      { name: "xl/worksheets/sheetA.xml", data: "<worksheet/>" },
      { name: "xl/worksheets/_rels/sheet12.xml.rels", data: "<Relationships/>" },
      { name: "ppt/slides/slide1.xml", data: "<sld/>" },
    ];
    expect(officePartsReply({ bytes: zipBytes(entries), kind: "xlsx" })).toEqual({
      parts: { "xl/workbook.xml": "<workbook/>", "xl/sharedStrings.xml": "<sst/>", "xl/worksheets/sheet12.xml": "<worksheet/>" },
    });
  });

  test("a presentation needs its main part", () => {
    const slide: ZipEntry = { name: "ppt/slides/slide1.xml", data: "<sld/>" };
    expect(officePartsReply({ bytes: zipBytes([slide]), kind: "pptx" })).toEqual({ error: DAMAGED });
    const presentation: ZipEntry = { name: "ppt/presentation.xml", data: "<presentation/>" };
    expect(officePartsReply({ bytes: zipBytes([presentation, slide]), kind: "pptx" })).toHaveProperty("parts");
  });

  test("a package that does not start with PK is damaged before its end record is looked for", () => {
    const bytes = zipBytes([workbook]);
    bytes[0] = 0x51;
    expect(officePartsReply({ bytes, kind: "xlsx" })).toEqual({ error: DAMAGED });
    expect(officePartsReply({ bytes: new Uint8Array(21).fill(0x50), kind: "xlsx" })).toEqual({ error: DAMAGED });
  });

  test("2,048 entries pass and 2,049 are damaged", () => {
    const filler = (count: number) => Array.from({ length: count }, (_, k): ZipEntry => ({ name: `xl/media/i${k}`, data: "", method: 0 }));
    expect(officePartsReply({ bytes: zipBytes([workbook, ...filler(2_047)]), kind: "xlsx" })).toHaveProperty("parts");
    expect(officePartsReply({ bytes: zipBytes([workbook, ...filler(2_048)]), kind: "xlsx" })).toEqual({ error: DAMAGED });
  });

  test("kept parts are capped at 4 MiB, declared or expanded", () => {
    const tooLarge = { error: "This Office document is too large to import." };
    const sheet = (data: Uint8Array, declaredSize?: number): ZipEntry => ({ name: "xl/worksheets/sheet1.xml", data, declaredSize });
    expect(officePartsReply({ bytes: zipBytes([workbook, sheet(new Uint8Array(1), 4_194_305)]), kind: "xlsx" })).toEqual(tooLarge);
    expect(officePartsReply({ bytes: zipBytes([workbook, sheet(new Uint8Array(8_388_608), 10)]), kind: "xlsx" })).toEqual(tooLarge);
  });

  test("failures are the import's own sentences, never raw exception text", () => {
    const failed = { error: "This Office document could not be imported." };
    expect(officePartsReply({ bytes: zipBytes([workbook]), kind: "docx" })).toEqual(failed);
    expect(officePartsReply(null)).toEqual(failed);
    expect(officePartsReply({ bytes: "PK", kind: "xlsx" })).toEqual({ error: DAMAGED });
    expect(officePartsReply({ bytes: new Uint8Array(8_388_609), kind: "pptx" })).toEqual({ error: "Office import supports files up to 8 MiB." });
  });
});
