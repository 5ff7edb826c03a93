// The preview's relative images, found and read again only when an edit touches a paragraph that can name
// or place an image, or once the window comes back into view (an image may have been changed elsewhere
// meanwhile). Finding them parses the whole text and reading them sends every image's bytes across the
// bridge, so doing both for every request made each pause in typing cost the size of the document.
import type { Text } from "@codemirror/state";
import type { ImageMap } from "./preview-messages";
import { textChange } from "./text-change";

/** Lines that decide which images a text shows: image syntax, link reference definitions and code fences. */
const IMAGE_LINES = /!\[|^ {0,3}\[[^\]\n]*\]:|^ {0,3}(```|~~~)/m;
/**
 * How far the lines looked at reach past the edit when no blank line comes first. An image's alt text
 * and a reference definition may run over several lines, but never past a blank line; so the edited
 * lines' paragraph holds the "![" or the definition that an edit can change.
 */
const PARAGRAPH_REACH = 40;

export interface ImageSource {
  /** The relative image references of a text, in order. */
  references(text: string): Promise<string[]>;
  /** Reference to data URL for those of `references` that could be read. */
  read(references: readonly string[]): Promise<ImageMap>;
}

/** The lines from `start` to `end` with the rest of their paragraph, as far as `PARAGRAPH_REACH` lines each way. */
function paragraphAround(doc: Text, start: number, end: number): string {
  const blank = (line: number) => doc.line(line).text.trim() === "";
  let first = doc.lineAt(start).number;
  let last = doc.lineAt(end).number;
  for (let n = 0; n < PARAGRAPH_REACH && first > 1 && !blank(first - 1); n++) first--;
  for (let n = 0; n < PARAGRAPH_REACH && last < doc.lines && !blank(last + 1); n++) last++;
  return doc.sliceString(doc.line(first).from, doc.line(last).to);
}

/** Whether the paragraph an edit from `before` to `after` touched, in either version, can name or place an image. */
function touchesImageLines(before: Text, after: Text): boolean {
  const { from, to, insert } = textChange(before, after);
  return IMAGE_LINES.test(paragraphAround(before, from, to)) || IMAGE_LINES.test(paragraphAround(after, from, from + insert.length));
}

function sameReferences(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((reference, index) => reference === b[index]);
}

export class PreviewImages {
  /** The text last looked at, its references and the images read for them; null until read or after `forget`. */
  private shown: { doc: Text; references: string[]; images: ImageMap } | null = null;
  /** False once the window was left: the files are read again at the next request. */
  private fresh = false;

  constructor(private readonly source: ImageSource) {}

  /** The images may have changed on disk: read them again next time. */
  markStale(): void {
    this.fresh = false;
  }

  /** A document load: nothing carries over to the next text. */
  forget(): void {
    this.shown = null;
  }

  /** The image map of `doc`. */
  async imagesFor(doc: Text): Promise<ImageMap> {
    const shown = this.shown;
    if (shown && this.fresh && (shown.doc === doc || !touchesImageLines(shown.doc, doc))) {
      shown.doc = doc;
      return shown.images;
    }
    const references = await this.source.references(doc.toString());
    if (shown && this.fresh && sameReferences(references, shown.references)) {
      shown.doc = doc;
      return shown.images;
    }
    // Fresh from here on: a focus change while the files are read marks them stale again.
    this.fresh = true;
    try {
      const images = await this.source.read(references);
      this.shown = { doc, references, images };
      return images;
    } catch (failure) {
      this.fresh = false;
      throw failure;
    }
  }
}
