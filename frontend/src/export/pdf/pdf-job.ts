// What pdf.worker does with one request: the layout, the fonts, pdfmake, the size limit.
import { DEFAULT_PAPER, OUTPUT_LIMIT_BYTES, type ExportRequest, type ExportResult } from "../../shared/export-records";
import { pdfDocumentDefinition } from "./pdf-document";
import { writeHeadingBreaks } from "./pdf-heading-breaks";
import { fontedPdfMake } from "./pdf-maker";

const TOO_LARGE = "Export exceeds the 16 MiB output limit.";

type Footer = (page: number, pages: number) => unknown;

/** The PDF of `request`; the fonts are fetched at "../fonts/" relative to `fontBase`. */
export async function pdfJob(request: Pick<ExportRequest, "text"> & { paper?: string }, fontBase: string): Promise<ExportResult> {
  const equation = request.text.includes("$") ? (await import("../math/math-export")).equationVector : undefined;
  const { document, warnings } = pdfDocumentDefinition(request.text, request.paper ?? DEFAULT_PAPER, equation);
  const pdfMake = await fontedPdfMake(fontBase);
  await writeHeadingBreaks(document, (definition) => pdfMake.createPdf(definition).getBuffer());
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
