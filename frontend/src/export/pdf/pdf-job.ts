// What pdf.worker does with one request: the layout, the fonts, pdfmake, the size limit.
import { DEFAULT_PAPER, OUTPUT_LIMIT_BYTES, type ExportRequest, type ExportResult } from "../../shared/export-records";
import type { VectorEquation } from "../math/math-export";
import type { EquationRenderer, PdfNode } from "./pdf-context";
import { pdfDocumentDefinition, type PageBreakRule } from "./pdf-document";
import { fontedPdfMake } from "./pdf-maker";
import { writeParts, type PartsOptions } from "./pdf-parts";
import { PdfWriter, type PdfLook } from "./pdf-writer";

const TOO_LARGE = "Export exceeds the 16 MiB output limit.";

// A formula that recurs is drawn once: its nodes share the one drawing (or the one refusal),
// and the text holds no more distinct formulas than its budget lets it.
function remembered(render: EquationRenderer): EquationRenderer {
  const drawn = new Map<string, VectorEquation | Error>();
  return (tex, display) => {
    const key = `${display ? "$$" : "$"}${tex}`;
    let answer = drawn.get(key);
    if (answer === undefined) {
      try {
        answer = render(tex, display);
      } catch (failure) {
        answer = failure instanceof Error ? failure : new Error(String(failure));
      }
      drawn.set(key, answer);
    }
    if (answer instanceof Error) throw answer;
    return answer;
  };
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
  const equation = request.text.includes("$") ? remembered((await import("../math/math-export")).equationVector) : undefined;
  const { document, warnings } = pdfDocumentDefinition(request.text, request.paper ?? DEFAULT_PAPER, equation);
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
