// The text of a page's boxes in reading order, for comparing with a source text.
import type { PdfTextBox } from "./text-boxes";

const LIST_NUMBER = /^\d+[.)]$/;
const LOOK_BACK = 512;
const MAX_DISTANCE = 80;

/**
 * Joins the texts of `boxes`, with each lone list number moved to just before the item
 * text it marks: a writer may draw the numbers of a list after its items.
 */
export function readingOrderText(boxes: readonly PdfTextBox[]): string {
  const ordered = [...boxes];
  for (let index = 0; index < ordered.length; index++) {
    const number = ordered[index]!;
    if (!LIST_NUMBER.test(number.text.trim())) continue;
    const right = number.x + number.width;
    const sameLine = Math.max(2, 0.3 * number.height);
    for (let before = Math.max(0, index - LOOK_BACK); before < index; before++) {
      const item = ordered[before]!;
      if (item.x > right - 1 && item.x < number.x + MAX_DISTANCE && Math.abs(item.y - number.y) < sameLine) {
        ordered.splice(index, 1);
        ordered.splice(before, 0, number);
        break;
      }
    }
  }
  return ordered.map((box) => box.text).join("");
}
