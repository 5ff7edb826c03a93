// The link annotations of a page as Markdown links to addresses and to source pages.
import type { PDFPageProxy } from "pdfjs-dist";
import { throwIfAborted } from "../../shell/conversion-runtime";
import type { Destinations } from "./destinations";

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
}

/** The page's link targets in order, each once. */
export async function pageLinkTargets(page: PDFPageProxy, destinations: Destinations, signal?: AbortSignal): Promise<string[]> {
  const annotations = (await page.getAnnotations({ intent: "display" })) as LinkAnnotation[];
  throwIfAborted(signal);
  const targets: string[] = [];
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
    if (target !== null && !targets.includes(target)) targets.push(target);
  }
  return targets;
}

export function linksLine(targets: readonly string[]): string {
  return `Source links: ${targets.map((target, index) => `[Link ${index + 1}](${target})`).join(" · ")}`;
}
