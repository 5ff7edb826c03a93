// What pdf.worker does with one request: the layout, the fonts, pdfmake, the size limit.
import { DEFAULT_PAPER, OUTPUT_LIMIT_BYTES, type ExportRequest, type ExportResult } from "../../shared/export-records";
import type { VectorEquation } from "../math/math-export";
import type { EquationRenderer, PdfNode } from "./pdf-context";
import { pdfDocumentDefinition } from "./pdf-document";
import { writeHeadingBreaks } from "./pdf-heading-breaks";
import { checkPageLimit } from "./pdf-page-limit";
import { fontedPdfMake } from "./pdf-maker";

const TOO_LARGE = "Export exceeds the 16 MiB output limit.";

type Footer = (page: number, pages: number) => unknown;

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

/** The PDF of `request`; the fonts are fetched at "../fonts/" relative to `fontBase`. */
export async function pdfJob(request: Pick<ExportRequest, "text" | "pageLimit"> & { paper?: string }, fontBase: string): Promise<ExportResult> {
  const equation = request.text.includes("$") ? remembered((await import("../math/math-export")).equationVector) : undefined;
  const { document, warnings } = pdfDocumentDefinition(request.text, request.paper ?? DEFAULT_PAPER, equation);
  const pdfMake = await fontedPdfMake(fontBase);
  const layOut = (definition: PdfNode) => pdfMake.createPdf(definition).getBuffer();
  if (request.pageLimit) await checkPageLimit(document, request.pageLimit, layOut);
  await writeHeadingBreaks(document, layOut);
  let pageCount = 0;
  const footer = document.footer as Footer;
  document.footer = (page: number, pages: number) => {
    pageCount = pages;
    return footer(page, pages);
  };
  const bytes = new Uint8Array(await pdfMake.createPdf(document).getBuffer());
  if (bytes.length > OUTPUT_LIMIT_BYTES) throw new Error(TOO_LARGE);
  return { bytes, warnings, pageCount };
}
