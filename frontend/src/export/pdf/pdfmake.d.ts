// The part of pdfmake's browser build that the PDF worker uses, with the layout engine that
// the build's plugin (plugins/pdfmake-layout.ts) makes reachable.
declare module "pdfmake/build/pdfmake" {
  /** A laid-out page: what pdfmake's renderer draws. */
  export interface LaidOutPage {
    items: { type: string; item: { x: number; y: number } & Record<string, unknown> }[];
    pageSize: { width: number; height: number };
  }

  export interface PageSize {
    width: number;
    height: number;
    orientation: string;
  }

  export interface PageMargins {
    left: number;
    top: number;
    right: number;
    bottom: number;
  }

  /** pdfmake's PDFKit document, a readable stream of the file's bytes. */
  export interface PdfKitDocument {
    page: object;
    /** Bytes written so far. */
    _offset: number;
    ref(data?: object): PdfReference;
    addContent(data: string): PdfKitDocument;
    save(): PdfKitDocument;
    restore(): PdfKitDocument;
    translate(x: number, y: number): PdfKitDocument;
    on(event: "data", listener: (chunk: Uint8Array) => void): PdfKitDocument;
    on(event: "end", listener: () => void): PdfKitDocument;
    end(): void;
    _fontFamilies: Record<string, { layoutCache?: object }>;
  }

  export interface PdfReference {
    data: Record<string, unknown>;
    write(chunk: string): void;
    end(): void;
  }

  export interface Renderer {
    renderPages(pages: LaidOutPage[]): void;
    renderLine(line: object, x: number, y: number): void;
    renderSVG(svg: Record<string, unknown>): void;
  }

  export interface LayoutEngine {
    PDFDocument: new (
      fonts: object,
      images: object,
      patterns: object,
      attachments: object,
      options: object,
      virtualfs: object,
      localAccessPolicy: undefined,
    ) => PdfKitDocument;
    LayoutBuilder: new (
      pageSize: PageSize,
      margins: PageMargins,
      svgMeasure: object,
    ) => {
      registerTableLayouts(layouts: object): void;
      layoutDocument(content: object[], document: PdfKitDocument, styles: object, defaultStyle: object, ...rest: unknown[]): LaidOutPage[];
    };
    SVGMeasure: new () => { measureSVG(svg: string): object; writeDimensions(svg: string, dimensions: { width: number; height: number }): string };
    Renderer: new (document: PdfKitDocument) => Renderer;
    tableLayouts: object;
    normalizePageSize(pageSize: string, orientation?: string): PageSize;
    normalizePageMargin(margin: unknown): PageMargins;
  }

  export interface PdfMake {
    /** Stores bytes as they are; Base64 through addVirtualFileSystem costs two passes over each font. */
    virtualfs: { writeFileSync(name: string, content: Uint8Array): void };
    fonts: object;
    layoutEngine: LayoutEngine;
    setFonts(fonts: Record<string, { normal: string; bold: string; italics: string; bolditalics: string }>): void;
    setUrlAccessPolicy(policy: (url: string) => boolean): void;
    createPdf(document: object): { getBuffer(): Promise<Uint8Array> };
  }
  const pdfMake: PdfMake;
  export default pdfMake;
}
