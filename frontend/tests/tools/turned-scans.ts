// Pages of known text as scanners and phones give them: typeset by LibreOffice, turned by
// qpdf, rasterised by Poppler at the chosen resolution, as a picture and as a PDF whose
// page is that picture alone.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { picturePdf } from "./pdf-bytes";
import { typesetPdfs, type PageText } from "./rendered-pages";

export interface TurnedScan {
  /** Clockwise turn of the page, in degrees. */
  degrees: number;
  /** A grey PNG of the turned page. */
  png: string;
  /** The turned page as a JPEG placed over a page of its own size, with no text. */
  pdf: Buffer;
}

/** The first page of the PDF at `source` turned by `degrees` and scanned at `dpi`, its files in `folder`. */
export function turnedScan(source: string, folder: string, dpi: number, degrees: number): TurnedScan {
  const turned = join(folder, `turned-${degrees}-${dpi}.pdf`);
  execFileSync("qpdf", [source, `--rotate=+${degrees}:1`, turned]);
  const prefix = join(folder, `scan-${degrees}-${dpi}`);
  const raster = (...format: string[]) => execFileSync("pdftoppm", ["-r", String(dpi), "-f", "1", "-l", "1", ...format, "-singlefile", turned, prefix]);
  raster("-gray", "-png");
  raster("-jpeg");
  const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(execFileSync("pdfinfo", [source]).toString())!;
  const [width, height] = degrees % 180 === 0 ? [Number(size[1]), Number(size[2])] : [Number(size[2]), Number(size[1])];
  const pixels = { width: Math.ceil((width * dpi) / 72), height: Math.ceil((height * dpi) / 72) };
  return { degrees, png: `${prefix}.png`, pdf: picturePdf([readFileSync(`${prefix}.jpg`)], width, height, pixels) };
}

/** `text` on one page, turned by each of `degrees`, at `dpi`. */
export async function turnedScans(text: PageText, folder: string, dpi: number, degrees: readonly number[]): Promise<TurnedScan[]> {
  const [source] = await typesetPdfs([text], folder);
  return degrees.map((turn) => turnedScan(source!, folder, dpi, turn));
}
