// A deck's slides as Markdown: one section per slide, headed by its title, with its text
// blocks, tables, chart texts and image captions.
import { PRESENTATION_SLIDES } from "../../shared/presentation-limits";
import type { OutputBudget } from "../output-budget";
import { attribute, childElements, descendants } from "../xml/xml-lookups";
import { officeTable } from "./office-table";
import { chartLines } from "./pptx-chart";
import { officeText, parsePart, readRelationships, relatedPart, relationshipOf } from "./office-xml";

const TITLE_PLACEHOLDERS = new Set(["title", "ctrTitle"]);

/** A paragraph's text: its runs and fields, a line break as a space. */
function paragraphText(paragraph: Element): string {
  let text = "";
  for (let child = paragraph.firstElementChild; child; child = child.nextElementSibling) {
    if (child.localName === "br") text += " ";
    else if (child.localName === "r" || child.localName === "fld") text += descendants(child, null, "t").map((t) => t.textContent ?? "").join("");
  }
  return text;
}

/** A shape drawn inside another shape: its text is read with the one around it. */
function isNested(shape: Element): boolean {
  for (let at = shape.parentElement; at; at = at.parentElement) if (at.localName === "sp") return true;
  return false;
}

function paragraphsOf(element: Element, budget: OutputBudget): string[] {
  return descendants(element, null, "p")
    .map((paragraph) => budget.add(paragraphText(paragraph)))
    .filter((text) => text.trim() !== "");
}

function* slideSection(slide: Document, number: number, budget: OutputBudget, parts: Record<string, string>, slidePart: string): Generator<void, string, undefined> {
  let title: string | null = null;
  const textBlocks: string[] = [];
  const otherBlocks: string[] = [];
  for (const shape of descendants(slide, null, "sp")) {
    yield;
    if (isNested(shape)) continue;
    const paragraphs = paragraphsOf(shape, budget);
    const placeholder = attribute(descendants(shape, null, "ph")[0], null, "type");
    if (title === null && placeholder !== null && TITLE_PLACEHOLDERS.has(placeholder)) {
      if (paragraphs.length > 0) title = paragraphs.join(" ");
      continue;
    }
    textBlocks.push(...paragraphs.map(officeText));
  }
  for (const table of descendants(slide, null, "tbl")) {
    const rows = childElements(table, null, "tr").map((row) => childElements(row, null, "tc").map((cell) => paragraphsOf(cell, budget).join(" ")));
    otherBlocks.push(officeTable(rows));
  }
  otherBlocks.push(...(yield* chartLines(slide, parts, slidePart)).map((line) => budget.add(line)));
  for (const picture of descendants(slide, null, "pic")) {
    const description = descendants(picture, null, "cNvPr")[0]?.getAttribute("descr");
    otherBlocks.push(budget.add(`[Image: ${officeText(description || "image")}]`));
  }
  // Only text stands as a heading: a table row or a caption there would read as a title.
  const heading = title !== null ? officeText(title) : (textBlocks.shift() ?? `Slide ${number}`);
  const kept = [...textBlocks, ...otherBlocks].filter((block) => block !== "");
  return `## ${heading}\n\n${kept.length > 0 ? kept.join("\n\n") : "[No extractable text]"}`;
}

export function* pptxSections(parts: Record<string, string>, budget: OutputBudget): Generator<void, string[], undefined> {
  const presentation = yield* parsePart(parts["ppt/presentation.xml"]);
  const relationships = yield* readRelationships(parts["ppt/_rels/presentation.xml.rels"], "ppt");
  const slides = descendants(presentation, null, "sldId");
  if (slides.length > PRESENTATION_SLIDES) throw new Error("Presentations support up to 200 slides.");
  const sections: string[] = [];
  for (const [index, slide] of slides.entries()) {
    const part = yield* parsePart(relatedPart(slide, relationships, parts));
    sections.push(yield* slideSection(part, index + 1, budget, parts, relationshipOf(slide, relationships)!.part));
  }
  return sections;
}
