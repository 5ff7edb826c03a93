// A few lines of print drawn in the page, read once by an engine that has set itself up while
// the file chooser is still open: the web view compiles the engine's reading code on its first
// use, so the picked page is read with code already compiled.
import { IMAGE_NOT_GENERATED } from "../../shared/pdf/render-page";
import { canvasPicture } from "./canvas-picture";
import type { OcrPicture } from "./ocr-messages";

const LINES = ["Quarterly report, page 2 of 14", "Sales grew by 12% to 4,380 units in May.", "Signed: J. Walker, 17 March 2024"];
const LINE_HEIGHT = 40;

export function warmUpPicture(): OcrPicture {
  const canvas = document.createElement("canvas");
  canvas.width = 720;
  canvas.height = LINE_HEIGHT * (LINES.length + 1);
  const context = canvas.getContext("2d");
  if (context === null) throw new Error(IMAGE_NOT_GENERATED);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = "#000000";
  context.font = "26px sans-serif";
  LINES.forEach((line, index) => context.fillText(line, 24, LINE_HEIGHT * (index + 1)));
  try {
    return canvasPicture(canvas);
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}
