// The fixed parts of the package around the body: content types, relationships, styles and
// the document with its section. Every part is one line.
import { CODE_FONT, INLINE_CODE_STYLE } from "./wordml";
import type { EmbeddedImage } from "./docx-image";

export const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships";
const RELATIONSHIP_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
const WORD_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

const DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';
const SHORT_DECLARATION = '<?xml version="1.0"?>';

// A4 with one-inch margins, in twentieths of a point.
const PAGE = '<w:pgSz w:w="11906" w:h="16838"/>';
const MARGINS = '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>';
export const TEXT_WIDTH = 11906 - 2 * 1440;

const defaultType = (extension: string, type: string) => `<Default Extension="${extension}" ContentType="${type}"/>`;
const override = (part: string, type: string) => `<Override PartName="${part}" ContentType="${WORD_TYPE}${type}"/>`;
const relationship = (id: string, type: string, target: string) =>
  `<Relationship Id="${id}" Type="${RELATIONSHIP_TYPE}${type}" Target="${target}"/>`;

export function contentTypes(hasLists: boolean, hasImages: boolean): string {
  return (
    `${DECLARATION}<Types xmlns="${CONTENT_TYPES}">` +
    defaultType("rels", "application/vnd.openxmlformats-package.relationships+xml") +
    defaultType("xml", "application/xml") +
    override("/word/document.xml", "document.main+xml") +
    override("/word/styles.xml", "styles+xml") +
    (hasLists ? override("/word/numbering.xml", "numbering+xml") : "") +
    (hasImages ? defaultType("png", "image/png") + defaultType("jpeg", "image/jpeg") : "") +
    "</Types>"
  );
}

export function packageRelationships(): string {
  return `${SHORT_DECLARATION}<Relationships xmlns="${RELATIONSHIPS}">${relationship("rId1", "officeDocument", "word/document.xml")}</Relationships>`;
}

export function documentRelationships(hasLists: boolean, images: readonly EmbeddedImage[]): string {
  return (
    `${SHORT_DECLARATION}<Relationships xmlns="${RELATIONSHIPS}">` +
    relationship("rId1", "styles", "styles.xml") +
    (hasLists ? relationship("numbering", "numbering", "numbering.xml") : "") +
    images.map((image) => relationship(`image${image.number}`, "image", image.mediaName)).join("") +
    "</Relationships>"
  );
}

function headingStyle(level: number): string {
  return (
    `<w:style w:type="paragraph" w:styleId="Heading${level}"><w:name w:val="heading ${level}"/><w:basedOn w:val="Normal"/>` +
    `<w:pPr><w:outlineLvl w:val="${level - 1}"/></w:pPr><w:rPr><w:b/><w:sz w:val="${40 - 3 * (level - 1)}"/></w:rPr></w:style>`
  );
}

export function styles(): string {
  return (
    `${SHORT_DECLARATION}<w:styles xmlns:w="${W}">` +
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
    [1, 2, 3, 4, 5, 6].map(headingStyle).join("") +
    `<w:style w:type="character" w:styleId="${INLINE_CODE_STYLE}"><w:name w:val="Quorvalex inline code"/>` +
    `<w:rPr><w:rFonts w:ascii="${CODE_FONT}" w:hAnsi="${CODE_FONT}"/></w:rPr></w:style>` +
    "</w:styles>"
  );
}

export function documentPart(body: string): string {
  return `${DECLARATION}<w:document xmlns:w="${W}"><w:body>${body}<w:sectPr>${PAGE}${MARGINS}</w:sectPr></w:body></w:document>`;
}

export function numberingPart(abstractNumberings: string, instances: string): string {
  return `${DECLARATION}<w:numbering xmlns:w="${W}">${abstractNumberings}${instances}</w:numbering>`;
}
