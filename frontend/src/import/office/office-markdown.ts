// XLSX and PPTX parts to Markdown on the page's main thread, yielding at step boundaries.
import { runToEnd } from "../generator-runners";
import { utf8Length } from "../../shared/conversion-budget";
import { OutputBudget } from "../output-budget";
import type { OfficeKind } from "./office-parts";
import { pptxSections } from "./pptx-markdown";
import { xlsxSections } from "./xlsx-markdown";

export { OFFICE_LIMIT } from "./office-parts";
export { PRESENTATION_SLIDES } from "../../shared/presentation-limits";

const MAX_MARKDOWN_BYTES = 1_048_576;
const MARKDOWN_TOO_LARGE = "Converted text exceeds 1 MiB.";

export function* officeSteps(parts: Record<string, string>, kind: OfficeKind): Generator<void, string, undefined> {
  // The text of the cells and blocks, counted as they are read; the joins are counted at the end.
  const budget = new OutputBudget(MAX_MARKDOWN_BYTES, MARKDOWN_TOO_LARGE);
  const sections = kind === "xlsx" ? yield* xlsxSections(parts, budget) : yield* pptxSections(parts, budget);
  const markdown = sections.join("\n\n");
  if (utf8Length(markdown) > MAX_MARKDOWN_BYTES) throw new Error(MARKDOWN_TOO_LARGE);
  return markdown;
}

export function officeMarkdown(parts: Record<string, string>, kind: OfficeKind): string {
  return runToEnd(officeSteps(parts, kind));
}
