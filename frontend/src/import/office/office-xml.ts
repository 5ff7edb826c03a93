// Parsing one XLSX or PPTX part inside its own limits, and reading the package's
// relationships to the parts they name inside it.
import { escapeMarkdownText } from "../escape-markdown-text";
import { guardedParse } from "../xml/guarded-xml";
import { attribute, descendants } from "../xml/xml-lookups";
import { OFFICE_DAMAGED } from "./office-parts";

const MAX_PART_CHARACTERS = 4_194_304;
export const RELATIONSHIP_ATTRIBUTE_NS = [
  "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
  "http://purl.oclc.org/ooxml/officeDocument/relationships",
];

export function damaged(): never {
  throw new Error(OFFICE_DAMAGED);
}

/** The guarded parse of one part, counted on its own, yielding every 256 nodes. */
export function parsePart(text: string | undefined): Generator<void, Document, undefined> {
  return guardedParse(text ?? "", {
    maxNodes: 100_000,
    maxDepth: 80,
    damaged: OFFICE_DAMAGED,
    tooComplex: "This Office document is too complex to import.",
    nodes: 0,
    admit(text) {
      if (text === "" || text.length > MAX_PART_CHARACTERS) damaged();
    },
  });
}

export interface Relationship {
  part: string;
  type: string;
}

/** Relationship ids to part names under `base`; links leaving the package are left out. */
export function* readRelationships(text: string | undefined, base: string): Generator<void, Map<string, Relationship>, undefined> {
  const relationships = new Map<string, Relationship>();
  for (const relationship of descendants(yield* parsePart(text), null, "Relationship")) {
    const target = relationship.getAttribute("Target") ?? "";
    const id = relationship.getAttribute("Id");
    if (id === null || relationship.getAttribute("TargetMode") === "External" || /\.\.|[\\:]/.test(target)) continue;
    const part = target.startsWith("/") ? target.slice(1) : `${base}/${target}`;
    relationships.set(id, { part, type: relationship.getAttribute("Type") ?? "" });
  }
  return relationships;
}

/** The relationship an element's id names, if the package declares it. */
export function relationshipOf(element: Element, relationships: Map<string, Relationship>): Relationship | undefined {
  return relationships.get(attribute(element, RELATIONSHIP_ATTRIBUTE_NS, "id") ?? "");
}

/** The part that an element's relationship id leads to, which must be in the package. */
export function relatedPart(element: Element, relationships: Map<string, Relationship>, parts: Record<string, string>): string {
  const name = relationshipOf(element, relationships)?.part;
  if (name === undefined || !Object.hasOwn(parts, name)) damaged();
  return parts[name]!;
}

/** Office text for Markdown: line breaks folded into one space, markup escaped. */
export function officeText(text: string): string {
  return escapeMarkdownText(text.replace(/[\r\n]+/g, " "));
}
