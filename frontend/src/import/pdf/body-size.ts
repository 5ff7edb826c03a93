// The body size of a page: the size that most of its characters have, bold or not, from which
// headings are told. Sizes are counted rounded, so that one size set with small differences
// counts once, and the body is the mean exact size of its characters, so that small type
// (a sheet printed to fit its page) is not misjudged by the rounding.
import { codePointCount } from "../../shared/code-points";
import type { PdfTextBox } from "../../shared/pdf";

const DEFAULT_BODY_SIZE = 12;

interface Bucket {
  characters: number;
  /** The characters' exact sizes added up. */
  sizes: number;
}

export class SizeCounts {
  private readonly buckets = new Map<number, Bucket>();
  private characters = 0;

  add(boxes: readonly PdfTextBox[]): this {
    for (const box of boxes) {
      const count = codePointCount(box.text);
      const key = Math.round(box.size);
      const bucket = this.buckets.get(key) ?? { characters: 0, sizes: 0 };
      bucket.characters += count;
      bucket.sizes += count * box.size;
      this.buckets.set(key, bucket);
      this.characters += count;
    }
    return this;
  }

  /** The rounded size that carries the most characters (of equal ones, the first met). */
  mostUsed(): number | undefined {
    let best: number | undefined;
    let most = -1;
    for (const [key, { characters }] of this.buckets) if (characters > most) [best, most] = [key, characters];
    return best;
  }

  /** The share of the characters whose size rounds to `key`. */
  share(key: number): number {
    return this.characters === 0 ? 0 : (this.buckets.get(key)?.characters ?? 0) / this.characters;
  }

  /** The mean exact size of the characters whose size rounds to `key`. */
  exact(key: number): number {
    const bucket = this.buckets.get(key);
    return bucket && bucket.characters > 0 ? bucket.sizes / bucket.characters : key;
  }
}

/** The share of a page's characters in the document's body size that makes it the page's too. */
const DOCUMENT_SIZE_SHARE = 0.2;
/** A page with this share of its characters in one size is set in it, whatever the document's. */
const MOSTLY = 2 / 3;

/**
 * The body size of a page of `boxes`: the document's (`documentSize`, rounded) where a fair
 * share of the page is set in it, so that pages of one layout read alike (a form page with
 * more label than value text keeps its labels as headings), unless the page is mostly set
 * in a larger size of its own; else the page's own.
 */
export function bodySizeOf(boxes: readonly PdfTextBox[], documentSize?: number): number {
  const counts = new SizeCounts().add(boxes);
  const own = counts.mostUsed();
  if (own === undefined) return DEFAULT_BODY_SIZE;
  const useDocument =
    documentSize !== undefined && counts.share(documentSize) >= DOCUMENT_SIZE_SHARE && (documentSize >= own || counts.share(own) < MOSTLY);
  return counts.exact(useDocument ? documentSize : own);
}
