// What the body's conversion needs from the package besides the body: the document's own
// namespace, its web and mail links, its heading styles and its list numbering.
import { utf8Length } from "../../shared/conversion-budget";
import { guardedParse, type XmlGuard } from "../xml/guarded-xml";
import { attribute, childElements, childPath, descendants, firstChild } from "../xml/xml-lookups";
import { relationshipsPartOf, type PackageRelationship } from "../package/package-relationships";
import { CONTENT_TYPES_PART, DOCX_DAMAGED, mainPartName, mainRelatedPart, PACKAGE_RELATIONSHIPS_PART, partNamed } from "./docx-parts";
import {
  boundedInteger,
  CONTENT_TYPES_NS,
  isSwitchedOn,
  MAIN_DOCUMENT_TYPE,
  PACKAGE_RELATIONSHIPS_NS,
  WORDPROCESSING_NS,
} from "./docx-vocabulary";

export const DOCX_TOO_COMPLEX = "This DOCX document is too complex to import.";
const MAX_XML_BYTES = 1_048_576;

export interface ListLevel {
  ordered: boolean;
  start: number;
}

/** A list place: the numbering a paragraph or style names, and its level. */
export interface ListPlace {
  numId: string;
  level: number;
}

export interface DocxStyle {
  level: number | null;
  basedOn: string | null;
  /** The style's own numbering properties, when it has them. */
  numbering: ListPlace | null;
  /** The list a built-in list style draws ("List Number 2": ordered, level 1), read from its name. */
  list: (ListLevel & { level: number }) | null;
  /** Bold and italic as the style's run properties set them: null leaves them to the style it is based on. */
  bold: boolean | null;
  italic: boolean | null;
  /** The style's ASCII font; never the default paragraph style's, which is the document's own face, not code. */
  font: string | null;
}

export interface DocxContext {
  /** The WordprocessingML namespace the document is written in. */
  w: string;
  links: Map<string, string>;
  styles: Map<string, DocxStyle>;
  /** numId to its levels by ilvl. */
  numbering: Map<string, Map<number, ListLevel>>;
  /** numId to the running counters by level. */
  counters: Map<string, Map<number, number>>;
  /** The text column of the last list item seen at each level. */
  textColumns: Map<number, number>;
  /** Inside a table cell, where a pipe table must stay on one line. */
  inCell: boolean;
}

/** One guard for all parts of a document: its bytes and nodes are counted together. */
export function docxGuard(): XmlGuard {
  let bytes = 0;
  return {
    maxNodes: 30_000,
    maxDepth: 80,
    damaged: DOCX_DAMAGED,
    tooComplex: DOCX_TOO_COMPLEX,
    nodes: 0,
    admit(text) {
      bytes += utf8Length(text);
      if (bytes > MAX_XML_BYTES) throw new Error(DOCX_DAMAGED);
    },
  };
}

function damaged(): never {
  throw new Error(DOCX_DAMAGED);
}

/** Checks that the content types declare `main` the main document part; part names compare in any letter case. */
export function checkContentTypes(types: Document, main: string): void {
  const root = types.documentElement;
  if (root.namespaceURI !== CONTENT_TYPES_NS) damaged();
  const name = `/${main}`.toLowerCase();
  const declared = childElements(root, CONTENT_TYPES_NS, "Override").some(
    (entry) => entry.getAttribute("PartName")?.toLowerCase() === name && entry.getAttribute("ContentType") === MAIN_DOCUMENT_TYPE,
  );
  if (!declared) damaged();
}

/** The relationships of a parsed relationship part. */
export function relationshipsOf(relationships: Document | null): PackageRelationship[] {
  if (!relationships) return [];
  return descendants(relationships, PACKAGE_RELATIONSHIPS_NS, "Relationship").map((relationship) => ({
    type: relationship.getAttribute("Type") ?? "",
    target: relationship.getAttribute("Target") ?? "",
    external: relationship.getAttribute("TargetMode") === "External",
  }));
}

/** The body and the namespace it is written in. */
export function documentBody(document: Document): { body: Element; w: string } {
  const root = document.documentElement;
  const w = root.namespaceURI ?? "";
  if (root.localName !== "document" || !(WORDPROCESSING_NS as readonly string[]).includes(w)) damaged();
  const body = firstChild(root, w, "body");
  if (!body) damaged();
  return { body, w };
}

const LINK_TARGET = /^(?:https?:\/\/|mailto:)/i;
const CONTROL_OR_SPACE = /[\u0000-\u0020]/;
const URL_UNSAFE: Record<string, string> = { "(": "%28", ")": "%29", "<": "%3C", ">": "%3E", "\\": "%5C" };

export function readLinks(relationships: Document | null): Map<string, string> {
  const links = new Map<string, string>();
  if (!relationships) return links;
  for (const relationship of descendants(relationships, PACKAGE_RELATIONSHIPS_NS, "Relationship")) {
    const target = relationship.getAttribute("Target") ?? "";
    const id = relationship.getAttribute("Id");
    if (id === null || !(relationship.getAttribute("Type") ?? "").endsWith("/hyperlink")) continue;
    if (!LINK_TARGET.test(target) || CONTROL_OR_SPACE.test(target)) continue;
    links.set(id, target.replace(/[()<>\\]/g, (ch) => URL_UNSAFE[ch]!));
  }
  return links;
}

const HEADING_NAME = /^heading\s*([1-6])$/i;
const LIST_NAME = /^list (number|bullet)(?: ([2-9]))?$/i;

/** The numbering properties of a paragraph or a style: null without them. */
export function listPlace(properties: Element | undefined, w: string): ListPlace | null {
  const numbering = childPath(properties, w, "numPr");
  if (!numbering) return null;
  const numId = attribute(childPath(numbering, w, "numId"), w, "val") ?? "";
  return { numId, level: boundedInteger(attribute(childPath(numbering, w, "ilvl"), w, "val"), 0, 8) ?? 0 };
}
export const HEADING_ID = /^heading([1-6])$/i;

/** An outline level 0 to 5 as a heading level, from a paragraph's or a style's properties. */
export function outlineHeading(properties: Element | undefined, w: string): number | null {
  const level = boundedInteger(attribute(childPath(properties, w, "outlineLvl"), w, "val"), 0, 5);
  return level === null ? null : level + 1;
}

/** An on/off run property (bold, italic) as set: null when absent. */
export function runSwitch(properties: Element | undefined, w: string, name: string): boolean | null {
  const property = childPath(properties, w, name);
  return property === undefined ? null : isSwitchedOn(attribute(property, w, "val"));
}

export const STYLE_STEPS = 10;

/** The first value `pick` gives along the style chain from `id` (its basedOn styles), or null. */
export function styleValue<T>(id: string | null, context: DocxContext, pick: (style: DocxStyle) => T | null): T | null {
  for (let step = 0; step < STYLE_STEPS && id !== null; step++) {
    const style = context.styles.get(id);
    if (!style) return null;
    const value = pick(style);
    if (value !== null) return value;
    id = style.basedOn;
  }
  return null;
}

export function readStyles(styles: Document | null, w: string): Map<string, DocxStyle> {
  const found = new Map<string, DocxStyle>();
  if (!styles) return found;
  for (const style of descendants(styles, w, "style")) {
    const id = attribute(style, w, "styleId");
    if (id === null) continue;
    const name = attribute(firstChild(style, w, "name"), w, "val") ?? "";
    const properties = firstChild(style, w, "pPr");
    // The document's title is its first heading.
    const digit = /^title$/i.test(name) ? "1" : (HEADING_NAME.exec(name)?.[1] ?? HEADING_ID.exec(id)?.[1]);
    const level = digit !== undefined ? Number(digit) : outlineHeading(properties, w);
    const kind = LIST_NAME.exec(name);
    const list = kind ? { ordered: kind[1]!.toLowerCase() === "number", start: 1, level: Number(kind[2] ?? 1) - 1 } : null;
    const run = firstChild(style, w, "rPr");
    const documentFace = attribute(style, w, "type") === "paragraph" && isSwitchedOn(attribute(style, w, "default") ?? "0");
    found.set(id, {
      level,
      basedOn: attribute(firstChild(style, w, "basedOn"), w, "val"),
      numbering: listPlace(properties, w),
      list,
      bold: runSwitch(run, w, "b"),
      italic: runSwitch(run, w, "i"),
      font: documentFace ? null : attribute(childPath(run, w, "rFonts"), w, "ascii"),
    });
  }
  return found;
}

function startValue(element: Element | undefined, w: string): number | null {
  return boundedInteger(attribute(element, w, "val"), 1, 99_999);
}

export function readNumbering(numbering: Document | null, w: string): Map<string, Map<number, ListLevel>> {
  const lists = new Map<string, Map<number, ListLevel>>();
  if (!numbering) return lists;
  const abstracts = new Map<string, Map<number, ListLevel>>();
  for (const abstract of descendants(numbering, w, "abstractNum")) {
    const levels = new Map<number, ListLevel>();
    for (const level of childElements(abstract, w, "lvl")) {
      const index = boundedInteger(attribute(level, w, "ilvl"), 0, 8);
      if (index === null) continue;
      const format = attribute(firstChild(level, w, "numFmt"), w, "val");
      levels.set(index, { ordered: format !== "bullet", start: startValue(firstChild(level, w, "start"), w) ?? 1 });
    }
    abstracts.set(attribute(abstract, w, "abstractNumId") ?? "", levels);
  }
  for (const num of descendants(numbering, w, "num")) {
    const id = attribute(num, w, "numId");
    if (id === null) continue;
    const abstractId = attribute(firstChild(num, w, "abstractNumId"), w, "val") ?? "";
    const levels = new Map([...(abstracts.get(abstractId) ?? [])].map(([k, level]) => [k, { ...level }]));
    for (const override of childElements(num, w, "lvlOverride")) {
      const level = levels.get(boundedInteger(attribute(override, w, "ilvl"), 0, 8) ?? -1);
      const start = startValue(firstChild(override, w, "startOverride"), w);
      if (level && start !== null) level.start = start;
    }
    lists.set(id, levels);
  }
  return lists;
}

/** Steps 1 to 5 of reading a DOCX: checks, then the context for its body. */
export function* readDocxContext(
  parts: Record<string, string>,
  guard: XmlGuard,
): Generator<void, { body: Element; context: DocxContext }, undefined> {
  const optional = function* (name: string) {
    const text = partNamed(parts, name);
    return text === undefined ? null : yield* guardedParse(text, guard);
  };
  const types = yield* guardedParse(parts[CONTENT_TYPES_PART] ?? "", guard);
  const main = mainPartName(relationshipsOf(yield* optional(PACKAGE_RELATIONSHIPS_PART)));
  checkContentTypes(types, main);
  const { body, w } = documentBody(yield* guardedParse(partNamed(parts, main) ?? "", guard));
  const mainRelationships = yield* optional(relationshipsPartOf(main));
  const related = relationshipsOf(mainRelationships);
  const links = readLinks(mainRelationships);
  const styles = readStyles(yield* optional(mainRelatedPart(main, related, "styles")), w);
  const numbering = readNumbering(yield* optional(mainRelatedPart(main, related, "numbering")), w);
  const context = { w, links, styles, numbering, counters: new Map(), textColumns: new Map(), inCell: false };
  return { body, context };
}
