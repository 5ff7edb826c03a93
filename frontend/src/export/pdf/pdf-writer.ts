// One PDF file written part by part with pdfmake's layout engine: each part is laid out from a
// fresh page, drawn and let go, so a document of thousands of pages never has them all laid out
// at once. Each page's "N / M" footer is a form that the page names and that is written once
// the whole count is known; a formula drawn many times is drawn once, as a form each use places.
import type { LaidOutPage, PdfKitDocument, PdfMake, PdfReference, Renderer } from "pdfmake/build/pdfmake";
import type { PdfNode } from "./pdf-context";

/** The document-wide settings of a definition (pdf-document.ts), without its content. */
export interface PdfLook {
  pageSize: string;
  pageMargins: number[];
  defaultStyle: object;
  styles: object;
  info: Record<string, string>;
  footer: (page: number, pages: number) => PdfNode;
}

// Footers laid out at a time once the count is known: a bound on what their layout holds.
const FOOTER_RUN = 500;

interface PageLike {
  width: number;
  height: number;
  xobjects: Record<string, PdfReference>;
}

// pdfmake names a document's metadata in lower case; PDFKit wants the PDF's own keys.
function metadata(info: Record<string, string>): Record<string, string> {
  const named: Record<string, string> = { Producer: "pdfmake", Creator: "pdfmake" };
  for (const [key, value] of Object.entries(info)) named[key.charAt(0).toUpperCase() + key.slice(1)] = value;
  return named;
}

/** pdfmake's SVG measure, asked once for each drawing however often the document holds it. */
function rememberingSvgMeasure(inner: { measureSVG(svg: string): object; writeDimensions(svg: string, size: { width: number; height: number }): string }) {
  const measured = new Map<string, object>();
  const written = new Map<string, string>();
  return {
    measureSVG(svg: string): object {
      let size = measured.get(svg);
      if (!size) measured.set(svg, (size = inner.measureSVG(svg)));
      return size;
    },
    writeDimensions(svg: string, size: { width: number; height: number }): string {
      const key = `${size.width} ${size.height} ${svg}`;
      let sized = written.get(key);
      if (sized === undefined) written.set(key, (sized = inner.writeDimensions(svg, size)));
      return sized;
    },
  };
}

export class PdfWriter {
  private readonly doc: PdfKitDocument;
  private readonly renderer: Renderer & { drawPage(page: LaidOutPage): void };
  private readonly chunks: Uint8Array[] = [];
  private readonly ended: Promise<void>;
  private readonly footers: PdfReference[] = [];
  // What every footer draws with: the one font, complete once the last footer is drawn.
  private readonly footerResources: PdfReference;
  private readonly newBuilder: (margins?: { left: number; top: number; right: number; bottom: number }) => {
    layoutDocument(content: object[], document: PdfKitDocument, styles: object, defaultStyle: object): LaidOutPage[];
  };
  private readonly formNames = new Map<PdfReference, string>();

  constructor(
    pdfMake: PdfMake,
    private readonly look: PdfLook,
  ) {
    const engine = pdfMake.layoutEngine;
    const pageSize = engine.normalizePageSize(look.pageSize);
    const margins = engine.normalizePageMargin(look.pageMargins);
    this.doc = new engine.PDFDocument(
      pdfMake.fonts,
      {},
      {},
      {},
      {
        size: [pageSize.width, pageSize.height],
        pdfVersion: "1.3",
        tagged: false,
        displayTitle: false,
        compress: true,
        fontLayoutCache: true,
        bufferPages: false,
        autoFirstPage: false,
        info: metadata(look.info),
        font: null,
      },
      pdfMake.virtualfs,
      undefined,
    );
    this.doc.on("data", (chunk) => this.chunks.push(chunk));
    this.ended = new Promise((resolve) => this.doc.on("end", resolve));
    const svgMeasure = rememberingSvgMeasure(new engine.SVGMeasure());
    this.newBuilder = (pageMargins = margins) => {
      const builder = new engine.LayoutBuilder(pageSize, pageMargins, svgMeasure);
      builder.registerTableLayouts(engine.tableLayouts);
      return builder;
    };
    this.renderer = this.formRenderer(engine.Renderer);
    this.footerResources = this.newResources();
  }

  private formRenderer(Base: new (document: PdfKitDocument) => Renderer): Renderer & { drawPage(page: LaidOutPage): void } {
    const writer = this;
    const drawn = new Map<string, PdfReference>();
    return new (class extends Base {
      drawPage(page: LaidOutPage): void {
        this.renderPages([page]);
        const footer = writer.newForm([0, 0, page.pageSize.width, page.pageSize.height], writer.footerResources);
        // A line of text: compressing it would cost more than it saves.
        (footer as unknown as { compress: boolean }).compress = false;
        writer.footers.push(footer);
        writer.place(footer, 0, 0);
      }

      override renderSVG(svg: Record<string, unknown>): void {
        const linked = svg.link !== undefined || svg.linkToPage !== undefined || svg.linkToDestination !== undefined;
        if (linked || typeof svg.svg !== "string") return super.renderSVG(svg);
        let form = drawn.get(svg.svg);
        if (!form) {
          const width = svg._width as number;
          const height = svg._height as number;
          // Room around the drawing for strokes that reach past its box, as drawn in place.
          const room = width + height;
          const resources = writer.newResources();
          form = writer.newForm([-room, -room, width + room, height + room], resources);
          writer.drawInto(form, () => super.renderSVG({ ...svg, x: 0, y: 0 }));
          resources.end();
          form.end();
          drawn.set(svg.svg, form);
        }
        writer.place(form, svg.x as number, svg.y as number);
      }
    })(this.doc);
  }

  private newResources(): PdfReference {
    return this.doc.ref({ ProcSet: ["PDF", "Text", "ImageB", "ImageC", "ImageI"] });
  }

  private newForm(box: number[], resources: PdfReference): PdfReference {
    return this.doc.ref({ Type: "XObject", Subtype: "Form", FormType: 1, BBox: box, Resources: resources });
  }

  /** Runs `draw` with the form as the page it draws on: its operators and resources go to the form. */
  private drawInto(form: PdfReference, draw: () => void): void {
    const real = this.doc.page as PageLike;
    const page = Object.create(Object.getPrototypeOf(real)) as Record<string, unknown>;
    Object.assign(page, real, { content: form, resources: form.data.Resources, dictionary: { data: {} }, markings: [] });
    this.doc.page = page;
    try {
      form.write("");
      draw();
    } finally {
      this.doc.page = real;
    }
  }

  private place(form: PdfReference, x: number, y: number): void {
    let name = this.formNames.get(form);
    if (!name) this.formNames.set(form, (name = `Fq${this.formNames.size + 1}`));
    (this.doc.page as PageLike).xobjects[name] = form;
    this.doc.save().translate(x, y).addContent(`/${name} Do`).restore();
  }

  /** The pages of `nodes` laid out from a fresh page, without footers; pdfmake writes its measures into the nodes. */
  layOut(nodes: PdfNode[]): LaidOutPage[] {
    // Each word's shaping is kept for the layout that asks it again, not for the whole document.
    for (const font of Object.values(this.doc._fontFamilies)) if (font.layoutCache) font.layoutCache = Object.create(null);
    return this.newBuilder().layoutDocument(nodes, this.doc, this.look.styles, this.look.defaultStyle);
  }

  /** Draws laid-out pages after those drawn before. */
  draw(pages: readonly LaidOutPage[]): void {
    for (const page of pages) this.renderer.drawPage(page);
  }

  get pageCount(): number {
    return this.footers.length;
  }

  /** Bytes of the file written so far. */
  get written(): number {
    return this.doc._offset;
  }

  /** The file: each page's footer written with the page count, then the rest of the file. */
  async finish(): Promise<Uint8Array> {
    const total = this.footers.length;
    const { height } = this.doc.page as PageLike;
    const box = { left: 0, top: height - this.look.pageMargins[3]!, right: 0, bottom: 0 };
    for (let start = 0; start < total; start += FOOTER_RUN) {
      const forms = this.footers.slice(start, start + FOOTER_RUN);
      const nodes = forms.map((_, i) => ({ ...this.look.footer(start + i + 1, total), ...(i > 0 ? { pageBreak: "before" } : {}) }));
      const pages = this.newBuilder(box).layoutDocument(nodes, this.doc, this.look.styles, this.look.defaultStyle);
      forms.forEach((form, i) => {
        this.drawInto(form, () => {
          for (const { type, item } of pages[i]?.items ?? []) if (type === "line") this.renderer.renderLine(item, item.x, item.y);
        });
        form.end();
      });
    }
    this.footerResources.end();
    this.doc.end();
    await this.ended;
    const bytes = new Uint8Array(this.chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let at = 0;
    for (const chunk of this.chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }
}
