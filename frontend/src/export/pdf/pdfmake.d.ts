// The part of pdfmake's browser build that the PDF worker uses.
declare module "pdfmake/build/pdfmake" {
  interface PdfMake {
    /** Stores bytes as they are; Base64 through addVirtualFileSystem costs two passes over each font. */
    virtualfs: { writeFileSync(name: string, content: Uint8Array): void };
    setFonts(fonts: Record<string, { normal: string; bold: string; italics: string; bolditalics: string }>): void;
    setUrlAccessPolicy(policy: (url: string) => boolean): void;
    createPdf(document: object): { getBuffer(): Promise<Uint8Array> };
  }
  const pdfMake: PdfMake;
  export default pdfMake;
}
