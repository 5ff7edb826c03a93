// The full-width plus of "New document", which many desktop fonts lack: a font of that one glyph,
// two bars crossing on the math axis, drawn for this program. It is made from its bytes before the
// first layout, so it is ready at once: a face still loading from a style sheet has the web process
// look up a stand-in font for every size and weight of the window's first layout as well.
import { base64Of, binaryBytes } from "../shared/embedded-image";
import marksFontData from "./styles/quorvalex-marks.woff?inline";

export const MARKS_FAMILY = "Quorvalex Marks";

export function addMarksFont(): void {
  const bytes = binaryBytes(atob(base64Of(marksFontData)));
  document.fonts.add(new FontFace(MARKS_FAMILY, bytes, { unicodeRange: "U+FF0B" }));
}
