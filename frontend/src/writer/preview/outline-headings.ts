// The outline's headings, read from the raw lines so that the outline keeps working when
// the preview itself is paused.
import { FenceScanner } from "../../shared/fence-scanner";
import type { PreviewHeading } from "./preview-messages";

export const MAX_OUTLINE_HEADINGS = 200;

const ATX = /^(#{1,6})\s+(?=\S)(.*)$/u;
const SETEXT = /^\s{0,3}(=+|-+)\s*$/u;
const CLOSING_HASHES = /(^|\s+)#+\s*$/u;

function atxText(rest: string): string {
  return rest.trimEnd().replace(CLOSING_HASHES, "").trimEnd();
}

export function outlineHeadings(text: string): PreviewHeading[] {
  const headings: PreviewHeading[] = [];
  const fences = new FenceScanner();
  // The previous line, when it may carry a setext underline (prose outside code).
  let previous: string | null = null;
  text.split("\n").forEach((line, index) => {
    const isCode = fences.isCode(line);
    const candidate = previous;
    previous = null;
    if (isCode || headings.length >= MAX_OUTLINE_HEADINGS) return;
    const atx = ATX.exec(line);
    if (atx) {
      headings.push({ text: atxText(atx[2]!), line: index + 1, level: atx[1]!.length });
      return;
    }
    const underline = SETEXT.exec(line);
    if (underline && candidate !== null && candidate.trim() !== "") {
      headings.push({ text: candidate.trim(), line: index, level: underline[1]![0] === "=" ? 1 : 2 });
      return;
    }
    previous = line;
  });
  return headings;
}
