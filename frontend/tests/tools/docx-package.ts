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
  /** Where the main part stands (its styles and numbering beside it), as the package relationships name it. */
  mainPart?: string;
}

export const MC_NS = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const DRAWING_NS = {
  wp: "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
  a: "http://schemas.openxmlformats.org/drawingml/2006/main",
  wps: "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
  v: "urn:schemas-microsoft-com:vml",
};

/**
 * A run holding a text box as Word writes one: the DrawingML shape as the choice and the same
 * box in VML as the fallback, both with the box's paragraphs.
 */
export function textBoxRun(paragraphs: string, id = 1): string {
  const box = `<w:txbxContent>${paragraphs}</w:txbxContent>`;
  const drawing = `<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="1" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="2000000" cy="600000"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/><wp:docPr id="${id}" name="Text Box ${id}"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2000000" cy="600000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx>${box}</wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>`;
  const vml = `<w:pict><v:shapetype id="_x0000_t202" coordsize="21600,21600" path="m,l,21600r21600,l21600,xe"/><v:shape id="Text Box ${id}" type="#_x0000_t202" style="position:absolute;width:157pt;height:47pt"><v:textbox>${box}</v:textbox></v:shape></w:pict>`;
  return `<w:r><mc:AlternateContent><mc:Choice Requires="wps">${drawing}</mc:Choice><mc:Fallback>${vml}</mc:Fallback></mc:AlternateContent></w:r>`;
}

export function docxPackage(body: string, parts: DocxPackageParts = {}): Uint8Array {
  const main = parts.mainPart ?? "word/document.xml";
  const folder = main.slice(0, main.lastIndexOf("/") + 1);
  const override = (part: string, type: string) =>
    `<Override PartName="/${part}" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.${type}+xml"/>`;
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
      data: `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>${override(main, "document.main")}${parts.styles === undefined ? "" : override(`${folder}styles.xml`, "styles")}${parts.numbering === undefined ? "" : override(`${folder}numbering.xml`, "numbering")}</Types>`,
    },
    { name: "_rels/.rels", data: `<Relationships xmlns="${PACKAGE_RELS}"><Relationship Id="rId1" Type="${R_NS}/officeDocument" Target="${main}"/></Relationships>` },
    {
      name: main,
      data: `<w:document xmlns:w="${W_NS}" xmlns:m="${M_NS}" xmlns:r="${R_NS}" xmlns:mc="${MC_NS}" ${Object.entries(DRAWING_NS).map(([prefix, uri]) => `xmlns:${prefix}="${uri}"`).join(" ")}><w:body>${body}</w:body></w:document>`,
    },
    { name: `${folder}_rels/${main.slice(folder.length)}.rels`, data: `<Relationships xmlns="${PACKAGE_RELS}">${related}${links}</Relationships>` },
  ];
  if (parts.styles !== undefined) entries.push({ name: `${folder}styles.xml`, data: `<w:styles xmlns:w="${W_NS}">${parts.styles}</w:styles>` });
  if (parts.numbering !== undefined) entries.push({ name: `${folder}numbering.xml`, data: `<w:numbering xmlns:w="${W_NS}">${parts.numbering}</w:numbering>` });
  return zipBytes(entries);
}
