// PDF files written object by object, so tests can build files that no printer would.
import { deflateSync } from "node:zlib";

/** A PDF of the given objects (object 1 the catalogue) with a correct cross-reference table. */
export function rawPdf(objects: readonly (string | Buffer)[]): Buffer {
  const chunks: Buffer[] = [Buffer.from("%PDF-1.4\n")];
  let length = chunks[0]!.length;
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(length);
    const chunk = Buffer.concat([Buffer.from(`${index + 1} 0 obj\n`), Buffer.from(object), Buffer.from("\nendobj\n")]);
    chunks.push(chunk);
    length += chunk.length;
  });
  const xref = [`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`, ...offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`)];
  chunks.push(Buffer.from(`${xref.join("")}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`));
  return Buffer.concat(chunks);
}

/** A stream object of `data` as stored, its dictionary's other entries given. */
export function streamObject(dictionary: string, data: Buffer): Buffer {
  return Buffer.concat([Buffer.from(`<< ${dictionary} /Length ${data.length} >>\nstream\n`), data, Buffer.from("\nendstream")]);
}

/** A stream object of `content` compressed with Flate. */
export function flateStream(content: string | Buffer, dictionary = ""): Buffer {
  return streamObject(`${dictionary} /Filter /FlateDecode`, deflateSync(content));
}

/**
 * A one-page PDF (A4) whose page draws `content` with Helvetica as /F1 and the given image
 * XObjects as /Im1, /Im2, ….
 */
export function onePagePdf(content: string, images: readonly Buffer[] = []): Buffer {
  const names = images.map((_, k) => `/Im${k + 1} ${k + 5} 0 R`).join(" ");
  return rawPdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << ${names} >> >> >>`,
    flateStream(content),
    ...images,
  ]);
}

/** The PDF string literal of `text` (backslashes and parentheses escaped). */
export function pdfString(text: string): string {
  return `(${text.replace(/[\\()]/g, "\\$&")})`;
}

/** How a JPEG picture is stored in a PDF; `picturePdf` takes others too. */
const JPEG_PICTURE = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";

/**
 * A PDF whose pages are pictures of `pixels` each, placed over the whole page, with no text of
 * their own: JPEGs, or what `coding` (the image dictionary's entries beside its size) says.
 */
export function picturePdf(jpegs: readonly Buffer[], widthPt: number, heightPt: number, pixels: { width: number; height: number }, coding = JPEG_PICTURE): Buffer {
  const kids = jpegs.map((_, index) => `${3 + index * 3} 0 R`).join(" ");
  const objects: (string | Buffer)[] = ["<< /Type /Catalog /Pages 2 0 R >>", `<< /Type /Pages /Kids [${kids}] /Count ${jpegs.length} >>`];
  jpegs.forEach((jpeg, index) => {
    const page = 3 + index * 3;
    const draw = `q ${widthPt} 0 0 ${heightPt} 0 0 cm /Im0 Do Q`;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${widthPt} ${heightPt}] /Resources << /XObject << /Im0 ${page + 2} 0 R >> >> /Contents ${page + 1} 0 R >>`);
    objects.push(streamObject("", Buffer.from(draw)));
    objects.push(streamObject(`/Type /XObject /Subtype /Image /Width ${pixels.width} /Height ${pixels.height} ${coding}`, jpeg));
  });
  return rawPdf(objects);
}
