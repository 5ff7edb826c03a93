// A page limit tested on the start of the document before the whole of it is laid out:
// a document of 50,000 headings is refused as PNG pages after a few pages' layout instead
// of after thousands. Page breaks that the heading rule adds later only add pages, so a
// start that already runs past the limit means the whole document does.
import type { PageLimit } from "../../shared/export-records";
import type { PdfNode } from "./pdf-context";
import { layoutCopy, type LayOut } from "./pdf-heading-breaks";

// Top-level nodes in the first trial, doubled each time the start stays within the limit.
const FIRST_RUN = 256;

// Thrown by the footer, which pdfmake asks once every page is laid out and before it draws any.
class Counted {
  constructor(readonly pages: number) {}
}

async function pagesOf(document: PdfNode, nodes: PdfNode[], layOut: LayOut): Promise<number> {
  const footer = (_page: number, pages: number) => {
    throw new Counted(pages);
  };
  try {
    await layOut({ ...document, content: nodes, footer, pageBreakBefore: undefined });
  } catch (failure) {
    if (failure instanceof Counted) return failure.pages;
    throw failure;
  }
  return 0;
}

/** Fails with the limit's sentence when the content of `document` runs past its pages. */
export async function checkPageLimit(document: PdfNode, limit: PageLimit, layOut: LayOut, firstRun = FIRST_RUN): Promise<void> {
  const content = document.content as PdfNode[];
  for (let run = firstRun; ; run *= 2) {
    const end = Math.min(content.length, run);
    if ((await pagesOf(document, layoutCopy(content.slice(0, end)), layOut)) > limit.pages) throw new Error(limit.failure);
    if (end === content.length) return;
  }
}
