// PNG pages against their limits, with the PDF library's document in place of a real one:
// whatever ends the run, the opened PDF is released and each page is cleaned up.
import { beforeEach, describe, expect, test, vi } from "vitest";
import { unzipSync } from "fflate";

vi.mock("../../../src/shared/pdf", () => ({ loadPdf: vi.fn(), renderPagePng: vi.fn() }));

const { loadPdf, renderPagePng } = await import("../../../src/shared/pdf");
const { pagesZip } = await import("../../../src/export/images/image-pages");

const LIMIT = 15_728_640;

let release: ReturnType<typeof vi.fn>;
let cleaned: number[];

/** A PDF of `pages` pages whose pictures have the sizes in `sizes`, in page order. */
function pdfOf(pages: number, sizes: number[]): void {
  release = vi.fn(async () => undefined);
  cleaned = [];
  vi.mocked(loadPdf).mockResolvedValue({
    pdf: { numPages: pages, getPage: async (number: number) => ({ number, cleanup: () => cleaned.push(number) }) },
    release,
  } as never);
  vi.mocked(renderPagePng).mockImplementation(async (page) => new Uint8Array(sizes[(page as unknown as { number: number }).number - 1]!));
}

beforeEach(() => vi.clearAllMocks());

describe("PNG pages and their limits", () => {
  test("pictures of exactly 15 MiB in all pass, stored in page order", async () => {
    pdfOf(3, [LIMIT - 2, 1, 1]);
    const zip = unzipSync(await pagesZip(new Uint8Array([1])));
    expect(Object.keys(zip)).toEqual(["page-001.png", "page-002.png", "page-003.png"]);
    expect(release).toHaveBeenCalledOnce();
    expect(cleaned).toEqual([1, 2, 3]);
  });

  test.each([
    ["one byte more than 15 MiB", 3, [LIMIT - 2, 1, 2], "Image pages exceed 15 MiB. Export fewer pages.", [1, 2, 3]],
    ["31 pages", 31, [], "Image export supports up to 30 pages.", []],
  ])("%s fails and releases the PDF", async (_name, pages, sizes, failure, pagesCleaned) => {
    pdfOf(pages, sizes);
    await expect(pagesZip(new Uint8Array([1]))).rejects.toThrow(new Error(failure));
    expect(release).toHaveBeenCalledOnce();
    expect(cleaned).toEqual(pagesCleaned);
  });

  test("a page that cannot be drawn and a cancellation release the PDF too", async () => {
    pdfOf(3, [1, 1, 1]);
    vi.mocked(renderPagePng).mockRejectedValueOnce(new Error("Image could not be generated."));
    await expect(pagesZip(new Uint8Array([1]))).rejects.toThrow("Image could not be generated.");
    expect([release.mock.calls.length, cleaned]).toEqual([1, [1]]);

    pdfOf(3, [1, 1, 1]);
    const controller = new AbortController();
    const progress = (text: string) => text.endsWith("page 2 of 3") && controller.abort();
    await expect(pagesZip(new Uint8Array([1]), { signal: controller.signal, progress })).rejects.toThrow("Conversion cancelled.");
    expect(release).toHaveBeenCalledOnce();
  });
});
