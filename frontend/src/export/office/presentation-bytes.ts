// Slide sections as a PPTX file written by PptxGenJS, loaded only when a presentation is
// written: a title and a body of at most 600 code points on each slide.
import { PRESENTATION_SLIDES } from "../../shared/presentation-limits";
import { codePointPieces, presentationSections } from "./presentation-sections";

export const TOO_MANY_SLIDES = "Presentation export supports up to 200 slides.";
const BODY_CODE_POINTS = 600;
const INK = "292E2A";

export async function presentationBytes(text: string): Promise<Uint8Array> {
  const sections = presentationSections(text);
  const { default: PptxGenJS } = await import("pptxgenjs");
  const deck = new PptxGenJS();
  deck.layout = "LAYOUT_WIDE";
  deck.author = "Quorvalex";
  deck.subject = "Converted document";
  deck.title = "Quorvalex document";
  let slides = 0;
  for (const section of sections) {
    codePointPieces(section.body, BODY_CODE_POINTS).forEach((piece, index) => {
      if (++slides > PRESENTATION_SLIDES) throw new Error(TOO_MANY_SLIDES);
      const slide = deck.addSlide();
      slide.background = { color: "FBFAF7" };
      const title = index === 0 ? section.title : `${section.title} (continued)`;
      slide.addText(title, { x: 0.7, y: 0.4, w: 11.9, h: 0.9, fontFace: "Arial", fontSize: 28, color: INK, fit: "shrink" });
      slide.addText(piece, { x: 0.7, y: 1.55, w: 11.9, h: 5.1, fontFace: "Arial", fontSize: 18, color: INK, valign: "top", fit: "shrink" });
      slide.slideNumber = { x: 11.8, y: 7, w: 0.7, h: 0.25, fontSize: 10, color: "77806F" };
    });
  }
  const written = (await deck.write({ outputType: "arraybuffer" })) as ArrayBuffer;
  return new Uint8Array(written);
}
