// The DOCX container reader against packages built byte by byte, hostile ones included.
import { describe, expect, test } from "vitest";
import { docxPartsReply, readDocxParts } from "../../../src/import/docx/docx-parts";
import { zipBytes, type ZipEntry, type ZipShape } from "../../tools/zip-bytes";

const DOCX_LIMIT = 2_097_152;
const DAMAGED = "This DOCX file is damaged or unsupported.";
const TOO_LARGE = "This DOCX document is too large to import.";
const MiB = 1_048_576;

const required: ZipEntry[] = [
  { name: "[Content_Types].xml", data: "<Types/>" },
  { name: "word/document.xml", data: "<w:document/>" },
];

function reply(entries: readonly ZipEntry[], shape?: ZipShape) {
  return docxPartsReply(zipBytes(entries, shape));
}

describe("readDocxParts", () => {
  test("keeps the five parts the conversion reads and nothing else, a ZIP comment allowed", () => {
    const entries: ZipEntry[] = [
      ...required,
      { name: "word/styles.xml", data: "<styles/>", method: 0 },
      { name: "word/numbering.xml", data: "<numbering/>" },
      { name: "word/_rels/document.xml.rels", data: "<Relationships/>" },
      { name: "word/media/image1.png", data: new Uint8Array([0x89, 0x50, 0xff, 0xfe]) },
      { name: "docProps/core.xml", data: "<core/>" },
    ];
    expect(reply(entries, { comment: "made by a test" })).toEqual({
      parts: {
        "[Content_Types].xml": "<Types/>",
        "word/document.xml": "<w:document/>",
        "word/styles.xml": "<styles/>",
        "word/numbering.xml": "<numbering/>",
        "word/_rels/document.xml.rels": "<Relationships/>",
      },
    });
  });

  const packageRelationships = (target: string) =>
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><!-- <Relationship Type="x/officeDocument" Target="decoy.xml"/> --><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target='${target}'/></Relationships>`;

  test("the main part is the one the package relationships name, and its styles and numbering the ones its own relationships name", () => {
    const entries: ZipEntry[] = [
      { name: "word/document.xml", data: "<w:document>stale</w:document>" },
      { name: "[Content_Types].xml", data: "<Types/>" },
      { name: "text/main.xml", data: "<w:document/>" },
      { name: "_rels/.rels", data: packageRelationships("/text/./main.xml") },
      {
        name: "text/_rels/main.xml.rels",
        data: `<Relationships><Relationship Id="a" Type="x/styles" Target="../shared/looks.xml"/><Relationship Id="b" Type="x/numbering" Target="http://example.test/n.xml" TargetMode="External"/></Relationships>`,
      },
      { name: "shared/looks.xml", data: "<styles/>" },
      { name: "text/numbering.xml", data: "<numbering/>" },
      { name: "word/styles.xml", data: "<other/>" },
    ];
    expect(Object.keys((reply(entries) as { parts: object }).parts).sort()).toEqual(
      ["[Content_Types].xml", "_rels/.rels", "shared/looks.xml", "text/_rels/main.xml.rels", "text/main.xml", "text/numbering.xml"].sort(),
    );
  });

  test("a main part the relationships name but the package lacks is damaged, and the passes share one byte budget", () => {
    const rels = { name: "_rels/.rels", data: packageRelationships("word/other.xml") };
    expect(reply([...required, rels])).toEqual({ error: DAMAGED });
    // Part names compare in any letter case.
    const named = reply([required[0]!, { name: "Word/Main.XML", data: "<w:document/>" }, { name: "_rels/.rels", data: packageRelationships("/word/main.xml") }]);
    expect(Object.keys((named as { parts: object }).parts)).toContain("Word/Main.XML");
    const big = (name: string, length: number): ZipEntry => ({ name, data: "a".repeat(length) });
    const types = required[0]!;
    const half = MiB / 2;
    expect(reply([types, big("word/document.xml", half), big("word/styles.xml", half - types.data.length)])).toHaveProperty("parts");
    expect(reply([types, big("word/document.xml", half), big("word/styles.xml", half)])).toEqual({ error: TOO_LARGE });
  });

  test("an entry that is not kept is never unpacked, whatever its method or data", () => {
    const skipped: ZipEntry = { name: "word/media/x.bin", data: new Uint8Array([1, 2, 3]), method: 12 };
    expect(reply([...required, skipped])).toHaveProperty("parts");
  });

  test("exactly 1 MiB of kept text passes; one byte more is too large, by declaration or by expansion", () => {
    const document = (length: number, declaredSize?: number): ZipEntry => ({
      name: "word/document.xml",
      data: "a".repeat(length),
      declaredSize,
    });
    const types = required[0]!;
    expect(reply([types, document(MiB - 8)])).toHaveProperty("parts");
    expect(reply([types, document(MiB - 7)])).toEqual({ error: TOO_LARGE });
    expect(reply([types, { ...document(10), declaredSize: MiB + 1 }])).toEqual({ error: TOO_LARGE });
    expect(reply([types, document(MiB + 1, 100)])).toEqual({ error: TOO_LARGE });
  });

  test("a zip bomb in a kept part stops at the cap instead of expanding", () => {
    const bomb: ZipEntry = { name: "word/document.xml", data: new Uint8Array(16 * MiB), declaredSize: 1_000 };
    const bytes = zipBytes([required[0]!, bomb]);
    expect(bytes.length).toBeLessThan(DOCX_LIMIT);
    expect(docxPartsReply(bytes)).toEqual({ error: TOO_LARGE });
  });

  const filler = (count: number): ZipEntry[] =>
    Array.from({ length: count }, (_, k) => ({ name: `customXml/item${k}.xml`, data: "x", method: 0 }));

  test.each<[string, ZipEntry[], ZipShape]>([
    ["bytes after the end record", required, { trailing: new Uint8Array([0]) }],
    ["a truncated central directory", required, { cutDirectory: 10 }],
    ["257 entries with the kept parts first", [...required, ...filler(255)], {}],
    ["257 entries where the end record claims 256", [...required, ...filler(255)], { declaredTotal: 256 }],
    ["fewer entries than the end record claims", required, { declaredTotal: 3 }],
    ["a repeated entry name", [...required, required[1]!], {}],
    ["a kept part in an unknown method", [required[0]!, { ...required[1]!, method: 12 }], {}],
    ["a kept part that is not UTF-8", [required[0]!, { name: "word/document.xml", data: new Uint8Array([0x3c, 0xc3, 0x28]) }], {}],
    ["a kept part with a broken deflate stream", [required[0]!, { name: "word/document.xml", data: "<w:document/>", packed: new Uint8Array([0xff, 0xff, 0xff]) }], {}],
    ["no content types", [required[1]!], {}],
    ["no main document", [required[0]!], {}],
  ])("%s is damaged", (_, entries, shape) => {
    expect(reply(entries, shape)).toEqual({ error: DAMAGED });
  });

  test("256 entries pass", () => {
    expect(reply([...required, ...filler(254)])).toHaveProperty("parts");
  });

  test("bytes that are not a ZIP, and a file over 2 MiB, fail with their sentences", () => {
    expect(docxPartsReply(new TextEncoder().encode("plain text, not a package"))).toEqual({ error: DAMAGED });
    expect(docxPartsReply(new Uint8Array(0))).toEqual({ error: DAMAGED });
    expect(docxPartsReply(new Uint8Array(DOCX_LIMIT + 1))).toEqual({ error: "DOCX import supports files up to 2 MiB." });
    expect(() => readDocxParts(new Uint8Array(DOCX_LIMIT + 1))).toThrow("DOCX import supports files up to 2 MiB.");
    expect(docxPartsReply("not bytes")).toEqual({ error: DAMAGED });
  });
});
