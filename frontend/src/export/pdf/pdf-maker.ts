// pdfmake with the program's PDF font as its one family, ready to lay out a definition.
import { PDF_FONT_FAMILY } from "./pdf-document";
import { loadPdfFont } from "./pdf-font";

export type PdfMake = typeof import("pdfmake/build/pdfmake").default;

// The PDF worker is kept between jobs: its fonts (21 MB, slow through the web view's file
// serving) are fetched and registered once for all of them.
const fonted = new Map<string, Promise<PdfMake>>();

/** pdfmake with both faces fetched at "../fonts/" relative to `fontBase` and registered. */
export function fontedPdfMake(fontBase: string): Promise<PdfMake> {
  let made = fonted.get(fontBase);
  if (made === undefined) {
    made = loadFonted(fontBase);
    fonted.set(fontBase, made);
    // A fetch that failed is tried again by the next job.
    made.catch(() => fonted.delete(fontBase));
  }
  return made;
}

async function loadFonted(fontBase: string): Promise<PdfMake> {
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
