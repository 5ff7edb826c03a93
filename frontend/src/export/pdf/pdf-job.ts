// What pdf.worker does with one request: the layout, the fonts, pdfmake, the size limit.
import { DEFAULT_PAPER, OUTPUT_LIMIT_BYTES, type ExportRequest, type ExportResult } from "../../shared/export-records";
import { isFontRangeWait } from "../../shared/mathjax/font-range-wait";
import type { VectorEquation } from "../math/math-export";
import type { EquationRenderer, PdfNode } from "./pdf-context";
import { pdfDocumentDefinition, type PageBreakRule } from "./pdf-document";
import { fontedPdfMake } from "./pdf-maker";
import { writeParts, type PartsOptions } from "./pdf-parts";
import { PdfWriter, type PdfLook } from "./pdf-writer";

const TOO_LARGE = "Export exceeds the 16 MiB output limit.";

// A pass over the text draws again once the font ranges its formulas waited for have loaded;
// a range that will not load leaves its formulas as TeX after the last pass.
const MAX_PASSES = 6;

// A formula that recurs is drawn once: its nodes share the one drawing (or the one refusal),
// and the text holds no more distinct formulas than its budget lets it. A formula waiting for a
// font range is not remembered: the next pass draws it.
class FormulaDrawings {
  private readonly drawn = new Map<string, VectorEquation | Error>();
  private readonly waits = new Set<Promise<unknown>>();

  constructor(private readonly render: EquationRenderer) {}

  readonly draw: EquationRenderer = (tex, display) => {
    const key = `${display ? "$$" : "$"}${tex}`;
    let answer = this.drawn.get(key);
    if (answer === undefined) {
      try {
        answer = this.render(tex, display);
      } catch (failure) {
        if (isFontRangeWait(failure)) {
          this.waits.add(failure.retry);
          throw failure;
        }
        answer = failure instanceof Error ? failure : new Error(String(failure));
      }
      this.drawn.set(key, answer);
    }
    if (answer instanceof Error) throw answer;
    return answer;
  };

  /** Waits for the ranges the last pass asked for; false when it asked for none. */
  async loadRanges(): Promise<boolean> {
    if (this.waits.size === 0) return false;
    const waits = [...this.waits];
    this.waits.clear();
    await Promise.allSettled(waits);
    return true;
  }
}

/** The definition of `text`, its formulas drawn with every font range they need. */
async function definitionOf(text: string, paper: string) {
  if (!text.includes("$")) return pdfDocumentDefinition(text, paper);
  const formulas = new FormulaDrawings((await import("../math/math-export")).equationVector);
  let definition = pdfDocumentDefinition(text, paper, formulas.draw);
  for (let pass = 1; pass < MAX_PASSES && (await formulas.loadRanges()); pass++) definition = pdfDocumentDefinition(text, paper, formulas.draw);
  return definition;
}

/**
 * The PDF of `request`; the fonts are fetched at "../fonts/" relative to `fontBase`. `parts`
 * sets how long a stretch of pages is laid out at once (tests use short ones).
 */
export async function pdfJob(
  request: Pick<ExportRequest, "text" | "pageLimit"> & { paper?: string },
  fontBase: string,
  parts: Pick<PartsOptions, "pages" | "firstUnits"> = {},
): Promise<ExportResult> {
  const { document, warnings } = await definitionOf(request.text, request.paper ?? DEFAULT_PAPER);
  const writer = new PdfWriter(await fontedPdfMake(fontBase), document as unknown as PdfLook);
  writeParts(document.content as PdfNode[], writer, {
    ...parts,
    rule: document.pageBreakBefore as PageBreakRule,
    pageLimit: request.pageLimit,
    drawn: () => {
      if (writer.written > OUTPUT_LIMIT_BYTES) throw new Error(TOO_LARGE);
    },
  });
  const bytes = await writer.finish();
  if (bytes.length > OUTPUT_LIMIT_BYTES) throw new Error(TOO_LARGE);
  return { bytes, warnings, pageCount: writer.pageCount };
}
