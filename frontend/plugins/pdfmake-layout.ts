// pdfmake's browser build with its layout engine reachable: the PDF writer lays out and draws
// a long document part by part into one PDFKit document, which the build's createPdf (all
// pages laid out and held before the first is drawn) cannot. The classes are those the build
// itself uses; a build whose text no longer matches fails here instead of at run time.
import type { Plugin } from "vite";

const BUILD = /\/pdfmake\/build\/pdfmake\.js$/;
const ANCHOR = "/* harmony default export */ const browser_extensions = (new browser_extensions_pdfmake());";
const EXPOSED = "browser_extensions.layoutEngine = { PDFDocument: src_PDFDocument, LayoutBuilder: src_LayoutBuilder, SVGMeasure: src_SVGMeasure, Renderer: src_Renderer, tableLayouts, normalizePageSize, normalizePageMargin };";

export function exposeLayoutEngine(code: string): string {
  const at = code.indexOf(ANCHOR);
  if (at < 0) throw new Error("pdfmake's build has changed: its layout engine cannot be reached");
  const end = at + ANCHOR.length;
  return `${code.slice(0, end)}\n${EXPOSED}${code.slice(end)}`;
}

/** The transform, in builds and in the development server's bundle of its dependencies. */
export function pdfmakeLayout(): Plugin {
  const transform = (code: string, id: string) => (BUILD.test(id.split("?")[0]!) ? { code: exposeLayoutEngine(code), map: null } : null);
  return {
    name: "pdfmake-layout",
    enforce: "pre",
    transform,
    config: () => ({ optimizeDeps: { rolldownOptions: { plugins: [{ name: "pdfmake-layout-deps", transform }] } } }),
  };
}
