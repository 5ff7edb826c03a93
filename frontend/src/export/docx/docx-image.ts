// Embedded PNG and JPEG images as inline drawings: never enlarged, fitted into 600 by 720
// pixels, 9,525 EMU to the pixel.
import { base64Of, type ImageSize } from "../../shared/embedded-image";
import { escapeWordText } from "./wordml";

const EMU_PER_PIXEL = 9_525;
const MAX_WIDTH = 600;
const MAX_HEIGHT = 720;

const WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const A = "http://schemas.openxmlformats.org/drawingml/2006/main";
const PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

export interface EmbeddedImage {
  number: number;
  /** Inside "word/": "media/image" + number + "." + extension. */
  mediaName: string;
  /** Base64 of the image's bytes. */
  base64: string;
}

export function embeddedImage(number: number, source: string): EmbeddedImage {
  const extension = source.startsWith("data:image/png;") ? "png" : "jpeg";
  return { number, mediaName: `media/image${number}.${extension}`, base64: base64Of(source) };
}

export function imageExtent(size: ImageSize): { cx: number; cy: number } {
  const scale = Math.min(1, MAX_WIDTH / size.width, MAX_HEIGHT / size.height);
  return {
    cx: Math.round(size.width * scale * EMU_PER_PIXEL),
    cy: Math.round(size.height * scale * EMU_PER_PIXEL),
  };
}

export function imageRun(image: EmbeddedImage, size: ImageSize, label: string): string {
  const { cx, cy } = imageExtent(size);
  const id = image.number;
  const name = `Image ${id}`;
  return (
    `<w:r><w:drawing><wp:inline xmlns:wp="${WP}"><wp:extent cx="${cx}" cy="${cy}"/>` +
    `<wp:docPr id="${id}" name="${name}" descr="${escapeWordText(label)}"/>` +
    `<a:graphic xmlns:a="${A}"><a:graphicData uri="${PIC}"><pic:pic xmlns:pic="${PIC}">` +
    `<pic:nvPicPr><pic:cNvPr id="${id}" name="${name}"/><pic:cNvPicPr/></pic:nvPicPr>` +
    `<pic:blipFill><a:blip xmlns:r="${R}" r:embed="image${id}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>` +
    `<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>` +
    `</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>`
  );
}
