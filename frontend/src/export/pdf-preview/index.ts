// The chunk "pdf-preview", loaded when the Export dialog first previews a PDF.
export { setupPdfPreview, type PdfPreview } from "./pdf-preview";
export type { PdfReview, PdfReviewReport } from "./review-records";
