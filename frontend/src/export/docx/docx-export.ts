// The DOCX road of the export worker: formulas become Office Math when the text has a dollar
// sign; one that cannot stays as its TeX source, with a warning, and never fails the export.
import { createDocx } from "./create-docx";
import { textRun } from "./wordml";

export const KEPT_AS_TEX = "An unsupported equation is kept as TeX source.";

/** The DOCX file of `text`; adds a warning to `warnings` for each formula kept as TeX. */
export async function writeDocx(text: string, warnings: string[]): Promise<Uint8Array> {
  if (!text.includes("$")) return createDocx(text);
  const { equationOffice } = await import("../math/math-export");
  return createDocx(text, (tex, display, marks) => {
    try {
      return equationOffice(tex, display);
    } catch {
      warnings.push(KEPT_AS_TEX);
      const mark = display ? "$$" : "$";
      return textRun(mark + tex + mark, marks);
    }
  });
}
