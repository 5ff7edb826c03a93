// A Markdown text as a minimal WordprocessingML package: document, styles, numbering when
// the text has lists, and the embedded images, in an archive written here.
import { binaryBytes } from "../../shared/embedded-image";
import { createMarkdown } from "../../shared/markdown-factory";
import { abstractNumbering, numberingInstance } from "./docx-lists";
import { contentTypes, documentPart, documentRelationships, numberingPart, packageRelationships, styles } from "./docx-parts";
import { writeBody, type EquationCallback } from "./docx-body";
import { packageDocx } from "./package-docx";

export type { EquationCallback } from "./docx-body";
export { packageDocx } from "./package-docx";

const MEDIA = "word/media/";
const BASE64 = "base64:";

/** The package's parts in archive order: XML text, or "base64:" and the bytes' Base64 for media. */
export function buildDocxEntries(text: string, equation?: EquationCallback): Map<string, string> {
  const parser = createMarkdown({ math: equation !== undefined });
  const body = writeBody(parser.parse(text, {}), equation);
  const hasLists = body.lists.length > 0;
  const entries = new Map<string, string>([
    ["[Content_Types].xml", contentTypes(hasLists, body.images.length > 0)],
    ["_rels/.rels", packageRelationships()],
    ["word/_rels/document.xml.rels", documentRelationships(hasLists, body.images)],
    ["word/styles.xml", styles()],
    ["word/document.xml", documentPart(body.xml)],
  ]);
  if (hasLists) {
    entries.set("word/numbering.xml", numberingPart(body.lists.map(abstractNumbering).join(""), body.lists.map(numberingInstance).join("")));
  }
  for (const image of body.images) entries.set(`word/${image.mediaName}`, BASE64 + image.base64);
  return entries;
}

/** The DOCX file of `text`. */
export function createDocx(text: string, equation?: EquationCallback): Uint8Array {
  const parts = new Map<string, string | Uint8Array>();
  for (const [name, content] of buildDocxEntries(text, equation)) {
    parts.set(name, name.startsWith(MEDIA) && content.startsWith(BASE64) ? binaryBytes(atob(content.slice(BASE64.length))) : content);
  }
  return packageDocx(parts);
}
