// The link annotations of a page as Markdown links to addresses and to source pages.
import type { PDFPageProxy } from "pdfjs-dist";
import type { Box, PdfTextBox } from "../../shared/pdf";
import { transformRectangle } from "../../shared/pdf/matrix";
import { throwIfAborted } from "../../page/conversion-runtime";
import { escapeInlineText, escapeMarkdownText } from "../escape-markdown-text";
import type { Destinations } from "./destinations";
import { liesIn } from "./geometry";
import { groupLines, joinLines, wordsOf } from "./group-lines";

const MAX_ANNOTATIONS = 500;
const WEB_ADDRESS = /^(?:https?|mailto):/i;
const UNSAFE_IN_TARGET = /[()<>\s]/gu;

const percentEncoded = (character: string) =>
  [...new TextEncoder().encode(character)].map((byte) => `%${byte.toString(16).toUpperCase().padStart(2, "0")}`).join("");

interface LinkAnnotation {
  subtype?: string;
  url?: string;
  unsafeUrl?: string;
  dest?: unknown;
  rect?: unknown;
}

export interface PageLink {
  target: string;
  /** Where the link is on the page, in page space. */
  area: Box | null;
}

function areaOf(rect: unknown, viewportTransform: readonly number[]): Box | null {
  if (!Array.isArray(rect) || rect.length !== 4 || !rect.every((n) => typeof n === "number" && Number.isFinite(n))) return null;
  const [x0, y0, x1, y1] = rect as [number, number, number, number];
  return transformRectangle(viewportTransform, x0, y0, x1, y1);
}

/** The page's links in order, with their areas; a target may come more than once. */
export async function pageLinks(page: PDFPageProxy, destinations: Destinations, signal?: AbortSignal): Promise<PageLink[]> {
  const annotations = (await page.getAnnotations({ intent: "display" })) as LinkAnnotation[];
  throwIfAborted(signal);
  const transform = page.getViewport({ scale: 1 }).transform;
  const links: PageLink[] = [];
  for (const annotation of annotations.slice(0, MAX_ANNOTATIONS)) {
    if (annotation.subtype !== "Link") continue;
    const address = annotation.url ?? annotation.unsafeUrl;
    let target: string | null = null;
    if (typeof address === "string" && WEB_ADDRESS.test(address)) {
      target = address.replace(UNSAFE_IN_TARGET, percentEncoded);
    } else if (annotation.dest !== undefined && annotation.dest !== null) {
      const pageNumber = await destinations.pageOf(annotation.dest);
      if (pageNumber !== null) target = `#source-page-${pageNumber}`;
    }
    if (target !== null) links.push({ target, area: areaOf(annotation.rect, transform) });
  }
  return links;
}

/** The words of `boxes` that lie in `area`, as one text in reading order. */
function wordsIn(area: Box, boxes: readonly PdfTextBox[]): string {
  const words = boxes.filter((box) => box.text.length > 0 && box.y < area.y + area.height && box.y + box.height > area.y).flatMap(wordsOf);
  return joinLines(groupLines(words.filter((word) => liesIn(word, area))));
}

const WORD_CHARACTER = /[\p{L}\p{N}]/u;
// Images and links already made: no link goes inside them.
const MADE_MARKUP = /!?\[(?:\\.|[^\]\\])*\]\([^)]*\)/gu;

/**
 * `markdown` with `text` made a link to `target` where it stands alone as words outside
 * other markup, or null unless it does so exactly once: a link is never put on the wrong
 * one of several.
 */
function linkedWhereUnique(markdown: string, text: string, target: string): string | null {
  const taken = [...markdown.matchAll(MADE_MARKUP)].map((match) => [match.index, match.index + match[0].length] as const);
  let found = -1;
  for (let at = markdown.indexOf(text); at >= 0; at = markdown.indexOf(text, at + 1)) {
    const end = at + text.length;
    if (WORD_CHARACTER.test(markdown.charAt(at - 1)) || WORD_CHARACTER.test(markdown.charAt(end))) continue;
    if (taken.some(([start, stop]) => at < stop && end > start)) continue;
    if (found >= 0) return null;
    found = at;
  }
  return found < 0 ? null : `${markdown.slice(0, found)}[${text}](${target})${markdown.slice(found + text.length)}`;
}

/**
 * The page's Markdown with each link put on the words its area covers, and the targets of
 * the other links (on no words, or on words the page holds more than once), each once, for
 * the page's list.
 */
export function placeLinks(markdown: string, links: readonly PageLink[], boxes: readonly PdfTextBox[]): { markdown: string; unplaced: string[] } {
  let text = markdown;
  const unplaced: string[] = [];
  for (const { target, area } of links) {
    const words = area ? wordsIn(area, boxes) : "";
    const linked = words === "" ? null : (linkedWhereUnique(text, escapeInlineText(words), target) ?? linkedWhereUnique(text, escapeMarkdownText(words), target));
    if (linked !== null) text = linked;
    else if (!unplaced.includes(target)) unplaced.push(target);
  }
  return { markdown: text, unplaced };
}

export function linksLine(targets: readonly string[]): string {
  return `Source links: ${targets.map((target, index) => `[Link ${index + 1}](${target})`).join(" · ")}`;
}
