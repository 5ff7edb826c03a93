// The workbook and presentation writers of the export worker.
export { workbookBytes } from "./workbook-package";
export { presentationBytes } from "./presentation-bytes";
export { PRESENTATION_SLIDES } from "../../shared/presentation-limits";
