// Writer images on a page whose desktop host is scripted by the test (installed before this
// module loads), with a real editor and the Writer tools bar.
import { createMarkdownEditor } from "../../../../src/writer/editor";
import { setupWriterTools } from "../../../../src/writer/images/writer-tools";
export { inlineDocumentImages, resolveDocumentImages } from "../../../../src/writer/images/document-images";
export { prepareInsertedImage } from "../../../../src/writer/images/prepare-image";
export { imageBytesToDataUrl } from "../../../../src/writer/images/image-data-url";

document.body.innerHTML = `<div class="document-meta"></div><section id="editor"></section>`;

export const errors: string[] = [];
export const editor = createMarkdownEditor(document.getElementById("editor")!, "", () => {}, () => {});
export const bar = setupWriterTools(editor.view, (failure) => errors.push(failure instanceof Error ? failure.message : String(failure)));

/** PNG, JPEG or WebP bytes of a canvas filled with noise (or flat when `flat`). */
export async function canvasImage(width: number, height: number, type: string, flat = false): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d")!;
  if (flat) {
    context.fillStyle = "#3a7";
    context.fillRect(0, 0, width, height);
  } else {
    const pixels = context.createImageData(width, height);
    crypto.getRandomValues(pixels.data.subarray(0, Math.min(pixels.data.length, 65_536)));
    for (let i = 65_536; i < pixels.data.length; i += 65_536) {
      crypto.getRandomValues(pixels.data.subarray(i, Math.min(pixels.data.length, i + 65_536)));
    }
    for (let i = 3; i < pixels.data.length; i += 4) pixels.data[i] = 255;
    context.putImageData(pixels, 0, 0);
  }
  const blob = await canvas.convertToBlob({ type, quality: 0.95 });
  return new Uint8Array(await blob.arrayBuffer());
}

/** A PNG signature and header claiming a size, with no image data after it. */
export function pngHeader(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  bytes.set([8, 6, 0, 0, 0], 24);
  return bytes;
}

export function text(): string {
  return editor.view.state.doc.toString();
}

/** Waits until `done` holds, for as long as a loaded machine may need to decode and encode. */
export async function until(done: () => boolean): Promise<void> {
  const deadline = Date.now() + 120_000;
  while (!done() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));
}
