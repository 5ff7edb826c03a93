// A deck's slides as Markdown: one section per slide, headed by its title, with its text
// blocks, tables and image captions.
import { PRESENTATION_SLIDES } from "../../shared/presentation-limits";
import type { OutputBudget } from "../output-budget";
import { attribute, childElements, descendants } from "../xml/xml-lookups";
import { officeTable } from "./office-table";
import { officeText, parsePart, readRelationships, relatedPart } from "./office-xml";

const TITLE_PLACEHOLDERS = new Set(["title", "ctrTitle"]);

function textOf(element: Element): string {
  return descendants(element, null, "t")
    .map((t) => t.textContent ?? "")
    .join("");
}

/** A shape drawn inside another shape: its text is read with the one around it. */
function isNested(shape: Element): boolean {
  for (let at = shape.parentElement; at; at = at.parentElement) if (at.localName === "sp") return true;
  return false;
}

function* slideSection(slide: Document, number: number, budget: OutputBudget): Generator<void, string, undefined> {
  let title: string | null = null;
  const blocks: string[] = [];
  for (const shape of descendants(slide, null, "sp")) {
    yield;
    if (isNested(shape)) continue;
    const paragraphs = descendants(shape, null, "p")
      .map((paragraph) => budget.add(textOf(paragraph)))
      .filter((text) => text !== "");
    const placeholder = attribute(descendants(shape, null, "ph")[0], null, "type");
    if (title === null && placeholder !== null && TITLE_PLACEHOLDERS.has(placeholder)) {
      if (paragraphs.length > 0) title = paragraphs.join(" ");
      continue;
    }
    blocks.push(...paragraphs.map(officeText));
  }
  for (const table of descendants(slide, null, "tbl")) {
    const rows = childElements(table, null, "tr").map((row) => childElements(row, null, "tc").map((cell) => budget.add(textOf(cell))));
    blocks.push(officeTable(rows));
  }
  for (const picture of descendants(slide, null, "pic")) {
    const description = descendants(picture, null, "cNvPr")[0]?.getAttribute("descr");
    blocks.push(budget.add(`[Image: ${officeText(description || "image")}]`));
  }
  const kept = blocks.filter((block) => block !== "");
  const heading = title !== null ? officeText(title) : (kept.shift() ?? `Slide ${number}`);
  return `## ${heading}\n\n${kept.length > 0 ? kept.join("\n\n") : "[No extractable text]"}`;
}

export function* pptxSections(parts: Record<string, string>, budget: OutputBudget): Generator<void, string[], undefined> {
  const presentation = yield* parsePart(parts["ppt/presentation.xml"]);
  const relationships = yield* readRelationships(parts["ppt/_rels/presentation.xml.rels"], "ppt");
  const slides = descendants(presentation, null, "sldId");
  if (slides.length > PRESENTATION_SLIDES) throw new Error("Presentations support up to 200 slides.");
  const sections: string[] = [];
  for (const [index, slide] of slides.entries()) {
    sections.push(yield* slideSection(yield* parsePart(relatedPart(slide, relationships, parts)), index + 1, budget));
  }
  return sections;
}
