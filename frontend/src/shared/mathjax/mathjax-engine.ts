// MathJax 4 without a browser DOM: TeX (base and ams only) to self-contained SVG or to its
// internal MathML tree, with the lite adaptor. The components register themselves on the
// MathJax global; the imports run in this order. The font's further ranges (9.6 MB) are either
// all bundled (mathjax-fonts.ts, imported after this module) or loaded one by one when a
// formula first needs them (mathjax-font-ranges.ts).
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

interface LiteAdaptor {
  outerHTML(node: unknown): string;
}

interface MathDocument {
  convert(math: string, options: { display: boolean; em?: number; ex?: number; end?: number }): unknown;
}

/** One node of MathJax's internal MathML tree, as far as its readers look at it. */
export interface MathTreeNode {
  readonly kind: string;
  readonly childNodes: readonly (MathTreeNode | null)[];
  /** `get` answers inherited and default values too; `getExplicit` only what the TeX set. */
  readonly attributes?: { get(name: string): unknown; getExplicit(name: string): unknown };
  /** Text nodes only. */
  getText?(): string;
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

// MathJax's state after compiling: the tree exists, nothing is laid out.
const STATE_COMPILED = 20;

export interface MathJaxEngine {
  /** The serialised container with its SVG at the given em and ex in pixels; throws on any TeX error. */
  svg(tex: string, display: boolean, em: number, ex: number): string;
  /** The compiled MathML tree, without layout; throws on any TeX error. */
  tree(tex: string, display: boolean): MathTreeNode;
}

/**
 * The engine. With `loadRange` (which loads the font range MathJax names), `svg` throws a
 * `FontRangeWait` (font-range-wait.ts) for a formula whose range is not loaded yet; the same
 * call succeeds once its `retry` has settled. Without it, every range must be bundled.
 */
export function createMathJax(loadRange?: (name: string) => Promise<unknown>): MathJaxEngine {
  const adaptor = parts.adaptors.liteAdaptor.liteAdaptor();
  parts.handlers.html_ts.RegisterHTMLHandler(adaptor);
  const core = parts.mathjax.mathjax;
  // Bundled ranges need no loading: "loading" one only runs its setup.
  core.asyncLoad = loadRange ?? (() => undefined);
  core.asyncIsSynchronous = loadRange === undefined;
  // Drawing needs the SVG output with every font range set up; compiling needs neither, so
  // each document is made on its first use.
  let drawing: MathDocument | undefined;
  let compiling: MathDocument | undefined;
  const drawingDocument = () => {
    if (!drawing) {
      const svg = new parts.output.svg_ts.SVG({
        fontCache: "none",
        // An inline formula would otherwise come as several SVG pieces, one per place where
        // MathJax could break the line, and only the first piece would be drawn.
        linebreaks: { inline: false },
        fontData: parts.output.fonts["mathjax-newcm"]!.svg_ts.MathJaxNewcmFont,
      });
      if (loadRange === undefined) svg.font.loadDynamicFilesSync();
      drawing = core.document("", { InputJax: new parts.input.tex_ts.TeX(TEX_OPTIONS), OutputJax: svg });
    }
    return drawing;
  };
  return {
    svg(source, display, em, ex) {
      return adaptor.outerHTML(drawingDocument().convert(source, { display, em, ex }));
    },
    tree(source, display) {
      compiling ??= core.document("", { InputJax: new parts.input.tex_ts.TeX(TEX_OPTIONS) });
      return compiling.convert(source, { display, end: STATE_COMPILED }) as MathTreeNode;
    },
  };
}
