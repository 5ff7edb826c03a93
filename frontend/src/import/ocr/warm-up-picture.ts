// A few lines of print drawn in the page, read once by an engine that has set itself up while
// the file chooser is still open: the web view compiles the engine's reading code on its first
// use, so the picked page is read with code already compiled.
import { drawnPicture } from "./canvas-picture";
import type { OcrPicture } from "./ocr-messages";

const LINES = ["Quarterly report, page 2 of 14", "Sales grew by 12% to 4,380 units in May.", "Signed: J. Walker, 17 March 2024"];
const LINE_HEIGHT = 40;

export function warmUpPicture(): OcrPicture {
  return drawnPicture(720, LINE_HEIGHT * (LINES.length + 1), (context) => {
    context.fillStyle = "#000000";
    context.font = "26px sans-serif";
    LINES.forEach((line, index) => context.fillText(line, 24, LINE_HEIGHT * (index + 1)));
  });
}
