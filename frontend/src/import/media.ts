// The import routes for pictures and PDF, loaded when a source of such a kind is imported.
export { imageText } from "./image-text";
export { pdfText } from "./pdf/pdf-text";
export { endUnusedTextRecognition, startTextRecognition } from "./ocr/text-recognition";
