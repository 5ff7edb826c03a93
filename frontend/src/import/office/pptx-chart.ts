// A slide's charts as text: each chart's title, series names and category names on one
// line, read from the chart parts the slide's relationships lead to.
import { attribute, descendants } from "../xml/xml-lookups";
import { officeText, parsePart, RELATIONSHIP_ATTRIBUTE_NS } from "./office-xml";

// The one way a slide names a chart part: beside the slides, in the package's chart folder.
const CHART_TARGET = /^(?:\.\.\/charts\/|\/ppt\/charts\/)(chart\d+\.xml)$/;

function texts(root: Element | undefined, name: string): string[] {
  return root ? descendants(root, null, name).map((element) => (element.textContent ?? "").trim()).filter((text) => text !== "") : [];
}

function unique(values: readonly string[]): string[] {
  return [...new Set(values)];
}

/** Relationship ids of a slide to the chart parts they name. */
function* chartTargets(parts: Record<string, string>, slidePart: string): Generator<void, Map<string, string>, undefined> {
  const targets = new Map<string, string>();
  const relationshipsPart = slidePart.replace(/([^/]+)$/, "_rels/$1.rels");
  if (parts[relationshipsPart] === undefined) return targets;
  for (const relationship of descendants(yield* parsePart(parts[relationshipsPart]), null, "Relationship")) {
    const chart = CHART_TARGET.exec(relationship.getAttribute("Target") ?? "")?.[1];
    const id = relationship.getAttribute("Id");
    if (chart !== undefined && id !== null) targets.set(id, `ppt/charts/${chart}`);
  }
  return targets;
}

function chartLine(chart: Document): string {
  const title = texts(descendants(chart, null, "title")[0], "t").join(" ") || texts(descendants(chart, null, "title")[0], "v").join(" ");
  const series = descendants(chart, null, "ser");
  const names = unique(series.flatMap((entry) => texts(descendants(entry, null, "tx")[0], "v").slice(0, 1)));
  const categories = unique(texts(descendants(series[0] ?? chart.documentElement, null, "cat")[0], "v"));
  const lists = [names, categories].filter((list) => list.length > 0).map((list) => list.join(", "));
  const line = [title, lists.join("; ")].filter((text) => text !== "").join(": ");
  return officeText(line);
}

/** One line of text per chart of the slide that has any text. */
export function* chartLines(slide: Document, parts: Record<string, string>, slidePart: string): Generator<void, string[], undefined> {
  const frames = descendants(slide, null, "chart");
  if (frames.length === 0) return [];
  const targets = yield* chartTargets(parts, slidePart);
  const lines: string[] = [];
  for (const frame of frames) {
    const part = targets.get(attribute(frame, RELATIONSHIP_ATTRIBUTE_NS, "id") ?? "");
    if (part === undefined || parts[part] === undefined) continue;
    const line = chartLine(yield* parsePart(parts[part]));
    if (line !== "") lines.push(line);
  }
  return lines;
}
