// MathJax 4 without a browser DOM: TeX (base and ams only) to self-contained SVG, with the
// lite adaptor and all font data bundled. The components register themselves on the MathJax
// global; the imports run in this order.
import "./mathjax-config";
import "mathjax/core.js";
import "mathjax/startup.js";
import "mathjax/adaptors/liteDOM.js";
import "mathjax/input/tex-base.js";
// ams uses the macro helpers of newcommand; the newcommand package itself stays off.
import "mathjax/input/tex/extensions/newcommand.js";
import "mathjax/input/tex/extensions/ams.js";
import "mathjax/output/svg.js";
import "@mathjax/mathjax-newcm-font/svg.js";
import "./mathjax-fonts";

interface LiteAdaptor {
  outerHTML(node: unknown): string;
}

interface MathDocument {
  convert(math: string, options: { display: boolean; em: number; ex: number }): unknown;
}

interface SvgOutput {
  font: { loadDynamicFilesSync(): void };
}

interface MathJaxParts {
  mathjax: {
    mathjax: {
      document(root: string, options: object): MathDocument;
      asyncLoad: ((name: string) => unknown) | null;
      asyncIsSynchronous: boolean;
    };
  };
  adaptors: { liteAdaptor: { liteAdaptor(): LiteAdaptor } };
  handlers: { html_ts: { RegisterHTMLHandler(adaptor: LiteAdaptor): void } };
  input: { tex_ts: { TeX: new (options: object) => object } };
  output: {
    svg_ts: { SVG: new (options: object) => SvgOutput };
    fonts: Record<string, { svg_ts: { MathJaxNewcmFont: unknown } }>;
  };
}

export const TEX_OPTIONS = {
  packages: ["base", "ams"],
  maxBuffer: 16_384,
  maxMacros: 200,
  // Every TeX error is a failure, never an error box inside the formula.
  formatError: (_jax: unknown, error: Error) => {
    throw error;
  },
};

const parts = (globalThis as unknown as { MathJax: { _: MathJaxParts } }).MathJax._;

export interface TexToSvg {
  /** The serialised container with its SVG; throws on any TeX error. */
  convert(tex: string, display: boolean): string;
}

export function createTexToSvg(): TexToSvg {
  const adaptor = parts.adaptors.liteAdaptor.liteAdaptor();
  parts.handlers.html_ts.RegisterHTMLHandler(adaptor);
  const core = parts.mathjax.mathjax;
  // The font's ranges are all in the bundle already: "loading" one only runs its setup.
  core.asyncLoad = () => undefined;
  core.asyncIsSynchronous = true;
  const tex = new parts.input.tex_ts.TeX(TEX_OPTIONS);
  const svg = new parts.output.svg_ts.SVG({
    fontCache: "none",
    fontData: parts.output.fonts["mathjax-newcm"]!.svg_ts.MathJaxNewcmFont,
  });
  svg.font.loadDynamicFilesSync();
  const document = core.document("", { InputJax: tex, OutputJax: svg });
  return {
    convert(source, display) {
      return adaptor.outerHTML(document.convert(source, { display, em: 16, ex: 8 }));
    },
  };
}
