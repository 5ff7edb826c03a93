// The PDF functions that import, PNG pages and the PDF review share.
export { loadPdf, PDF_PASSWORD, PDF_UNREADABLE, type LoadedPdf } from "./load-pdf";
export { pdfLibrary } from "./pdf-library";
export { renderPagePng, renderToCanvas, releaseCanvas, canvasBlob, viewportWithin, IMAGE_NOT_GENERATED } from "./render-page";
export { textItemBoxes, type PdfTextBox, type PdfTextItemLike } from "./text-boxes";
export { graphicsBoxes, graphicsBoxSteps, type PdfGraphicsBox, type OperatorCodes, type OperatorListLike } from "./graphics-boxes";
export { readingOrderText } from "./reading-order";
export { pageOperations } from "./operation-count";
export type { Box } from "./matrix";
