// The PDF fonts, fetched from beside the program's own assets. They reach the
// layout library as bytes: a Base64 round trip of two 10 MB files took longer than the rest
// of a small job in the web view's engine.
export const FONT_NOT_LOADED = "The bundled PDF font could not be loaded.";

export type PdfFontStyle = "Regular" | "Bold";

/** The bytes of the font file of `style`, at "../fonts/" relative to `base` (the worker's own address). */
export async function loadPdfFont(style: PdfFontStyle, base: string): Promise<Uint8Array> {
  const response = await fetch(new URL(`../fonts/QuorvalexPDFSans-${style}.ttf`, base));
  if (!response.ok) throw new Error(FONT_NOT_LOADED);
  return new Uint8Array(await response.arrayBuffer());
}
