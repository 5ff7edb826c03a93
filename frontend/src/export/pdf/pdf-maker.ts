// pdfmake with the program's PDF font as its one family, ready to lay out a definition.
import { PDF_FONT_FAMILY } from "./pdf-document";
import { loadPdfFont } from "./pdf-font";

export type PdfMake = typeof import("pdfmake/build/pdfmake").default;

/** pdfmake with both faces fetched at "../fonts/" relative to `fontBase` and registered. */
export async function fontedPdfMake(fontBase: string): Promise<PdfMake> {
  const [[regular, bold], { default: pdfMake }] = await Promise.all([
    Promise.all([loadPdfFont("Regular", fontBase), loadPdfFont("Bold", fontBase)]),
    import("pdfmake/build/pdfmake"),
  ]);
  pdfMake.virtualfs.writeFileSync("regular.ttf", regular);
  pdfMake.virtualfs.writeFileSync("bold.ttf", bold);
  pdfMake.setFonts({ [PDF_FONT_FAMILY]: { normal: "regular.ttf", bold: "bold.ttf", italics: "regular.ttf", bolditalics: "bold.ttf" } });
  // Every image is an embedded data URL: nothing is ever fetched.
  pdfMake.setUrlAccessPolicy(() => false);
  return pdfMake;
}
