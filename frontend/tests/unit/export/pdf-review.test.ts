import { describe, expect, test } from "vitest";
import type { PdfTextBox } from "../../../src/shared/pdf";
import { compareSourceText } from "../../../src/export/pdf-preview/compare-source";
import { graphicsIssues, textIssues } from "../../../src/export/pdf-preview/geometry-issues";
import type { PdfReview } from "../../../src/export/pdf-preview/review-records";
import { reviewWarnings } from "../../../src/export/pdf-preview/review-warnings";

const W = 595;
const H = 842;
const box = (text: string, x: number, y: number, width = 100, size = 12): PdfTextBox => ({ x, y, width, height: size, text, size, font: "f" });
const kinds = (issues: { kind: string }[]) => issues.map((issue) => issue.kind);

describe("page geometry", () => {
  test.each([
    ["text inside the margins", [box("ok", 48, 100, 499)], []],
    ["a table column 10 points into the right margin", [box("wide", 48, 100, 509)], ["margin"]],
    ["text 4 points past the page edge", [box("past", 48, 100, 551)], ["page-edge"]],
    ["text 3 points past the page edge only enters the margin", [box("edge", 48, 100, 550)], ["margin"]],
  ])("%s", (_, boxes, expected) => {
    expect(kinds(textIssues(boxes, W, H, 1, 1, new Set()))).toEqual(expected);
  });

  test("a heading as the last line of a page is stranded, unless it is the last page or text follows it", () => {
    const keys = new Set(["StrandedHeading"]);
    const page = [box("Body text", 60, 700), box("Stranded", 60, 760, 60, 16), box("Heading", 125, 760.5, 60, 16), box("2 / 3", 280, 800)];
    expect(kinds(textIssues(page, W, H, 2, 3, keys))).toEqual(["heading"]);
    expect(kinds(textIssues(page, W, H, 3, 3, keys))).toEqual([]);
    expect(kinds(textIssues([...page, box("More text", 60, 780)], W, H, 2, 3, keys))).toEqual([]);
  });

  test("drawings past the page count, empty or non-finite ones do not", () => {
    const path = (x: number, width: number) => ({ x, y: 100, width, height: 10, kind: "path" as const });
    expect(kinds(graphicsIssues([path(590, 10)], W, H, 1))).toEqual(["graphic-edge"]);
    expect(kinds(graphicsIssues([path(590, 8), { ...path(700, 0), height: 0 }, path(Number.NaN, 5)], W, H, 1))).toEqual([]);
  });
});

describe("source text against the PDF's", () => {
  test("a long paragraph is cut into pieces of 120 code points, each looked up", async () => {
    // 300 distinct code points, so no piece occurs inside another.
    const paragraph = Array.from({ length: 300 }, (_, i) => String.fromCodePoint(0x4e00 + i)).join("");
    const found = await compareSourceText(paragraph, [...paragraph].slice(0, 240).join(""), true);
    expect([found.examined, found.found, found.notLocated]).toEqual([3, 2, 1]);
    expect(found.differences).toEqual([{ line: 1, kind: "text", text: [...paragraph].slice(240).join("") }]);
    expect(found.status).toBe("complete");
  });

  test("white space, zero width spaces and soft hyphens do not count, and a heading is of its kind", async () => {
    const result = await compareSourceText("# Main heading\n\nWords in a row.", "Mainhead\u00ading Wo\u200brds in a r o w.", true);
    expect([result.found, result.notLocated, result.status]).toEqual([2, 0, "complete"]);
    const missing = await compareSourceText("# Main heading\n\n| a | b |\n|---|---|\n| cell | x |", "", true);
    expect(missing.differences.map((d) => [d.line, d.kind])).toEqual([[1, "heading"], [3, "table"], [3, "table"], [5, "table"], [5, "table"]]);
  });

  test("a piece the PDF's fonts cannot draw is skipped and makes the comparison partial", async () => {
    const result = await compareSourceText("Smile 😀 here.\n\nPlain words.", "Plain words.", true);
    expect([result.examined, result.skipped, result.status, result.flow.complete]).toEqual([1, 1, "partial", false]);
    expect((await compareSourceText("😀", "", true)).status).toBe("not-comparable");
    expect((await compareSourceText("Plain words.", "Plain words.", false)).status).toBe("partial");
  });

  test("the PDF font's own table decides: Polish and Czech letters it lacks are skipped, not reported missing", async () => {
    // As the writer printed them: each letter the font lacks as its code.
    const printed = "Raport Za[U+017C]ó[U+0142][U+0107] g[U+0119][U+015B]l[U+0105] Plain words.";
    const result = await compareSourceText("# Raport\n\nZażółć gęślą\n\nČeský\n\nPlain words.", printed, true);
    expect([result.examined, result.found, result.notLocated, result.skipped, result.status]).toEqual([2, 2, 0, 2, "partial"]);
  });

  test("a repeated paragraph found once is one possible missing occurrence; a moved one a possible order change", async () => {
    const repeated = "This sentence is exactly forty chars ok.";
    const twice = await compareSourceText(`${repeated}\n\n${repeated}`, repeated, true);
    expect([twice.flow.repeatedGroups, twice.flow.possibleMissingOccurrences]).toEqual([1, 1]);
    const moved = await compareSourceText("First paragraph here.\n\nSecond paragraph here.", "Second paragraph here. First paragraph here.", true);
    expect([moved.flow.uniqueFragments, moved.flow.possibleOrderChanges, moved.notLocated]).toEqual([2, 1, 0]);
  });
});

describe("the warnings a review adds to the export's", () => {
  const clean: PdfReview = {
    checkedPages: 3,
    totalPages: 3,
    issues: [],
    limited: false,
    headingChecks: true,
    graphicsCheckedPages: 3,
    graphicsLimited: false,
    linkReviewLimited: false,
    content: {
      status: "complete",
      examined: 9,
      found: 9,
      notLocated: 0,
      skipped: 0,
      differences: [],
      flow: { complete: true, repeatedGroups: 0, possibleMissingOccurrences: 0, uniqueFragments: 9, possibleOrderChanges: 0 },
    },
    expectedExternalLinks: 2,
    externalLinks: 2,
    pagesWithExternalLinks: 1,
  };
  const flow = (change: Partial<PdfReview["content"]["flow"]>) => ({ content: { ...clean.content, flow: { ...clean.content.flow, ...change } } });

  test.each<[string, Partial<PdfReview>, string[]]>([
    ["a clean review", {}, []],
    [
      "issues, each with its page",
      { issues: [{ page: 2, kind: "margin", message: "Text enters the side margin. Review wide tables, links and code." }] },
      ["Page 2: Text enters the side margin. Review wide tables, links and code."],
    ],
    ["links missing from the PDF", { externalLinks: 1 }, ["PDF link count differs from Markdown source. Verify links before sharing."]],
    [
      "links not counted everywhere, whatever the counts",
      { linkReviewLimited: true, externalLinks: 0 },
      ["PDF hyperlink review is partial. Check links on the remaining pages."],
    ],
    [
      "layout and graphics checked on part of the pages",
      { limited: true, checkedPages: 2, graphicsLimited: true, graphicsCheckedPages: 1 },
      ["PDF layout review covered 2 of 3 pages.", "PDF image and drawing checks covered 1 of 3 pages."],
    ],
    [
      "fragments not located, in a partial comparison",
      { content: { ...clean.content, found: 7, notLocated: 2, status: "partial" } },
      [
        "Content comparison could not locate 2 source text fragments. Review the PDF before sharing.",
        "Content comparison was partial or unavailable. Visual review is still required.",
      ],
    ],
    ["a possible order change", flow({ possibleOrderChanges: 1 }), ["Text flow or repeated occurrences need review. Inspect the content comparison before sharing."]],
    ["a possible missing occurrence", flow({ possibleMissingOccurrences: 1 }), ["Text flow or repeated occurrences need review. Inspect the content comparison before sharing."]],
    ["a comparison that was not possible", { content: { ...clean.content, status: "not-comparable" } }, ["Content comparison was partial or unavailable. Visual review is still required."]],
  ])("%s", (_name, change, warnings) => {
    expect(reviewWarnings({ ...clean, ...change })).toEqual(warnings);
  });
});
