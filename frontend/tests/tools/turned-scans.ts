// A typeset page of known text as scanners and phones give it: turned by qpdf, rasterised by
// Poppler at the chosen resolution, as a picture and as a PDF whose page is that picture
// alone; and photographed in a shadow, shaded by Netpbm.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { picturePdf } from "./pdf-bytes";

export interface TurnedScan {
  /** Clockwise turn of the page, in degrees. */
  degrees: number;
  /** A grey PNG of the turned page. */
  png: string;
  /** The turned page as a JPEG placed over a page of its own size, with no text. */
  pdf: Buffer;
}

/** The first page of the PDF at `pdf` scanned at `dpi` into `prefix` and the format's extension. */
function scanned(pdf: string, dpi: number, prefix: string, ...format: string[]): void {
  execFileSync("pdftoppm", ["-r", String(dpi), "-f", "1", "-l", "1", ...format, "-singlefile", pdf, prefix]);
}

/** The first page's width and height in points, turned by `degrees`, and in pixels scanned at `dpi`. */
function pageSize(pdf: string, dpi: number, degrees = 0): { width: number; height: number; pixels: { width: number; height: number } } {
  const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(execFileSync("pdfinfo", [pdf]).toString())!;
  const [width, height] = degrees % 180 === 0 ? [Number(size[1]), Number(size[2])] : [Number(size[2]), Number(size[1])];
  return { width, height, pixels: { width: Math.ceil((width * dpi) / 72), height: Math.ceil((height * dpi) / 72) } };
}

/** The first page of the PDF at `source` turned by `degrees` and scanned at `dpi`, its files in `folder`. */
export function turnedScan(source: string, folder: string, dpi: number, degrees: number): TurnedScan {
  const turned = join(folder, `turned-${degrees}-${dpi}.pdf`);
  execFileSync("qpdf", [source, `--rotate=+${degrees}:1`, turned]);
  const prefix = join(folder, `scan-${degrees}-${dpi}`);
  scanned(turned, dpi, prefix, "-gray", "-png");
  scanned(turned, dpi, prefix, "-jpeg");
  const { width, height, pixels } = pageSize(source, dpi, degrees);
  return { degrees, png: `${prefix}.png`, pdf: picturePdf([readFileSync(`${prefix}.jpg`)], width, height, pixels) };
}

/**
 * The first page of the PDF at `source` scanned at `dpi` as office scanners and archives keep
 * scans: in black and white, in CCITT Group 4 (by libtiff), or grey in JPEG 2000 (by OpenJPEG).
 * Gives the scanned PDF's path in `folder`.
 */
export function codedScan(source: string, folder: string, dpi: number, coding: "ccitt" | "jpx"): string {
  const prefix = join(folder, `${coding}-${dpi}`);
  const pdf = `${prefix}.pdf`;
  if (coding === "ccitt") {
    scanned(source, dpi, prefix, "-mono", "-tiff");
    execFileSync("tiffcp", ["-c", "g4", `${prefix}.tif`, `${prefix}-g4.tif`]);
    execFileSync("tiff2pdf", ["-o", pdf, `${prefix}-g4.tif`]);
  } else {
    scanned(source, dpi, prefix, "-gray");
    execFileSync("opj_compress", ["-i", `${prefix}.pgm`, "-o", `${prefix}.jp2`, "-r", "20"], { stdio: "ignore" });
    const { width, height, pixels } = pageSize(source, dpi);
    writeFileSync(pdf, picturePdf([readFileSync(`${prefix}.jp2`)], width, height, pixels, "/Filter /JPXDecode"));
  }
  return pdf;
}

/**
 * A JPEG of the picture at `png` as a phone photographs a page held in a hand's shadow: the
 * light falls from full on its right edge to a third of it on its left.
 */
export function shadowedPhoto(png: string, folder: string): string {
  const netpbm = (command: string, args: string[], input?: Buffer) => execFileSync(command, args, { input, maxBuffer: 1 << 30 });
  const page = join(folder, "shadow-page.pgm");
  const light = join(folder, "shadow-light.pgm");
  writeFileSync(page, netpbm("pngtopnm", [png]));
  const [width, height] = netpbm("pamfile", [page]).toString().match(/(\d+) by (\d+)/)!.slice(1);
  const ramp = netpbm("pgmramp", ["-lr", width!, height!]);
  writeFileSync(light, netpbm("pamfunc", ["-adder=85"], netpbm("pamfunc", ["-multiplier=0.667"], ramp)));
  const photo = join(folder, `shadowed-${basename(png, ".png")}.jpg`);
  writeFileSync(photo, netpbm("pnmtojpeg", ["-quality=85"], netpbm("pamarith", ["-multiply", page, light])));
  return photo;
}
