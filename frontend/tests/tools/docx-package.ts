// A Word package made in the test from a body's WordprocessingML, complete enough for
// LibreOffice to open it too, so both readers judge the same file.
import { zipBytes } from "./zip-bytes";

export const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
export const M_NS = "http://schemas.openxmlformats.org/officeDocument/2006/math";
const R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const PACKAGE_RELS = "http://schemas.openxmlformats.org/package/2006/relationships";

export interface DocxPackageParts {
  styles?: string;
  numbering?: string;
  /** Hyperlink relationship ids to their targets. */
  links?: Record<string, string>;
}

const override = (part: string, type: string) =>
  `<Override PartName="/word/${part}.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.${type}+xml"/>`;

export function docxPackage(body: string, parts: DocxPackageParts = {}): Uint8Array {
  const links = Object.entries(parts.links ?? {})
    .map(([id, target]) => `<Relationship Id="${id}" Type="${R_NS}/hyperlink" Target="${target}" TargetMode="External"/>`)
    .join("");
  const related = [
    parts.styles === undefined ? "" : `<Relationship Id="rStyles" Type="${R_NS}/styles" Target="styles.xml"/>`,
    parts.numbering === undefined ? "" : `<Relationship Id="rNumbering" Type="${R_NS}/numbering" Target="numbering.xml"/>`,
  ].join("");
  const entries = [
    {
      name: "[Content_Types].xml",
      data: `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>${override("document", "document.main")}${parts.styles === undefined ? "" : override("styles", "styles")}${parts.numbering === undefined ? "" : override("numbering", "numbering")}</Types>`,
    },
    { name: "_rels/.rels", data: `<Relationships xmlns="${PACKAGE_RELS}"><Relationship Id="rId1" Type="${R_NS}/officeDocument" Target="word/document.xml"/></Relationships>` },
    {
      name: "word/document.xml",
      data: `<w:document xmlns:w="${W_NS}" xmlns:m="${M_NS}" xmlns:r="${R_NS}"><w:body>${body}</w:body></w:document>`,
    },
    { name: "word/_rels/document.xml.rels", data: `<Relationships xmlns="${PACKAGE_RELS}">${related}${links}</Relationships>` },
  ];
  if (parts.styles !== undefined) entries.push({ name: "word/styles.xml", data: `<w:styles xmlns:w="${W_NS}">${parts.styles}</w:styles>` });
  if (parts.numbering !== undefined) entries.push({ name: "word/numbering.xml", data: `<w:numbering xmlns:w="${W_NS}">${parts.numbering}</w:numbering>` });
  return zipBytes(entries);
}
