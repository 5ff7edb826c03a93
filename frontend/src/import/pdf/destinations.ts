// Page numbers of PDF destinations (outline entries and link annotations), cached for one
// import, and the outline titles that point at each page.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { throwIfAborted } from "../../page/conversion-runtime";

const MAX_OUTLINE_ENTRIES = 500;

interface OutlineEntry {
  title: string;
  dest: string | unknown[] | null;
  items: OutlineEntry[];
}

export class Destinations {
  private readonly cache = new Map<string, number | null>();

  constructor(private readonly pdf: PDFDocumentProxy) {}

  /** The 1-based page that `destination` names, or null. */
  async pageOf(destination: unknown): Promise<number | null> {
    const key = JSON.stringify(destination) ?? "";
    if (this.cache.has(key)) return this.cache.get(key)!;
    const page = await this.resolve(destination).catch(() => null);
    this.cache.set(key, page);
    return page;
  }

  private async resolve(destination: unknown): Promise<number | null> {
    const explicit = typeof destination === "string" ? await this.pdf.getDestination(destination) : destination;
    if (!Array.isArray(explicit) || explicit.length === 0) return null;
    const target = explicit[0];
    let index: number | null = null;
    if (typeof target === "number") index = target;
    else if (target && typeof target === "object") index = await this.pdf.getPageIndex(target as { num: number; gen: number });
    return index !== null && Number.isInteger(index) && index >= 0 && index < this.pdf.numPages ? index + 1 : null;
  }
}

/** Titles of the outline entries by the page they point at, visited breadth first. */
export async function outlineTitles(pdf: PDFDocumentProxy, destinations: Destinations, signal?: AbortSignal): Promise<Map<number, string[]>> {
  const titles = new Map<number, string[]>();
  const queue: OutlineEntry[] = [...(((await pdf.getOutline()) ?? []) as OutlineEntry[])];
  for (let visited = 0; visited < MAX_OUTLINE_ENTRIES && queue.length > 0; visited++) {
    throwIfAborted(signal);
    const entry = queue.shift()!;
    queue.push(...(entry.items ?? []));
    const page = await destinations.pageOf(entry.dest);
    if (page === null) continue;
    titles.set(page, [...(titles.get(page) ?? []), entry.title]);
  }
  return titles;
}
