// A deck's slides as Markdown: one section per slide, headed by its title, with its text
// blocks, tables and image captions.
import { PRESENTATION_SLIDES } from "../../shared/presentation-limits";
import { attribute, childElements, descendants } from "../xml/xml-lookups";
import { officeTable } from "./office-table";
import { officeText, parsePart, readRelationships, relatedPart } from "./office-xml";

const TITLE_PLACEHOLDERS = new Set(["title", "ctrTitle"]);

function textOf(element: Element): string {
  return descendants(element, null, "t")
    .map((t) => t.textContent ?? "")
    .join("");
}

function* slideSection(slide: Document, number: number): Generator<void, string, undefined> {
  let title: string | null = null;
  const blocks: string[] = [];
  for (const shape of descendants(slide, null, "sp")) {
    yield;
    const paragraphs = descendants(shape, null, "p").map(textOf).filter((text) => text !== "");
    const placeholder = attribute(descendants(shape, null, "ph")[0], null, "type");
    if (title === null && placeholder !== null && TITLE_PLACEHOLDERS.has(placeholder)) {
      if (paragraphs.length > 0) title = paragraphs.join(" ");
      continue;
    }
    blocks.push(...paragraphs.map(officeText));
  }
  for (const table of descendants(slide, null, "tbl")) {
    const rows = childElements(table, null, "tr").map((row) => childElements(row, null, "tc").map(textOf));
    blocks.push(officeTable(rows));
  }
  for (const picture of descendants(slide, null, "pic")) {
    const description = descendants(picture, null, "cNvPr")[0]?.getAttribute("descr");
    blocks.push(`[Image: ${officeText(description || "image")}]`);
  }
  const kept = blocks.filter((block) => block !== "");
  const heading = title !== null ? officeText(title) : (kept.shift() ?? `Slide ${number}`);
  return `## ${heading}\n\n${kept.length > 0 ? kept.join("\n\n") : "[No extractable text]"}`;
}

export function* pptxSections(parts: Record<string, string>): Generator<void, string[], undefined> {
  const presentation = yield* parsePart(parts["ppt/presentation.xml"]);
  const relationships = yield* readRelationships(parts["ppt/_rels/presentation.xml.rels"], "ppt");
  const slides = descendants(presentation, null, "sldId");
  if (slides.length > PRESENTATION_SLIDES) throw new Error("Presentations support up to 200 slides.");
  const sections: string[] = [];
  for (const [index, slide] of slides.entries()) {
    sections.push(yield* slideSection(yield* parsePart(relatedPart(slide, relationships, parts)), index + 1));
  }
  return sections;
}
