// exportSource and the Markdown, text and HTML writers in a real worker; the page is read
// back through the browser's own HTML parser.
import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";
import { pngUrl } from "../../unit/shared/image-fixtures";
import { deepList, deepQuote, missingWords, WRITTEN_ELSEWHERE } from "../../tools/written-elsewhere";

let page: Page;
pageForFile((opened) => ({ page } = opened));

interface Exported {
  text?: string;
  warnings?: string[];
  error?: string;
}

/** exportSource in the page: the output as UTF-8 text, or the sentence it failed with. */
function exported(text: string, format: string): Promise<Exported> {
  return page.evaluate(
    async ({ text, format }) => {
      const { exportSource } = await load("/src/export/export-task.ts");
      const { errorText } = await load("/src/page/conversion-runtime.ts");
      try {
        const result = await exportSource(text, format);
        return { text: new TextDecoder("utf-8", { fatal: true }).decode(result.bytes), warnings: result.warnings };
      } catch (failure) {
        return { error: errorText(failure) };
      }
    },
    { text, format },
  );
}

const PLAIN_NOTE = "Plain text keeps content and link URLs; formatting is removed.";
const CAPTION_NOTE = "Images are represented by captions in this format.";

describe("Markdown and plain text", () => {
  test("md is the text's own UTF-8, relative images and all, with no notes", async () => {
    const text = "# 笔记\n\n![Plan](images/plan.png) costs $5 and $6\n\r\n😀\n";
    expect(await exported(text, "md")).toEqual({ text, warnings: [] });
  });

  test("txt flattens headings, links, images, tables, lists and code", async () => {
    const text = [
      "# Title *here*",
      "",
      "See [the site](https://example.com/a) and [empty]() or ![a **plan**](p.png \"t\").",
      "",
      "| 名前 | Value |",
      "| --- | --- |",
      "| 中文 | `x` |",
      "",
      "- one",
      "  - inner",
      "- two",
      "",
      "3. three",
      "4. four",
      "",
      "Then:",
      "",
      "0. zero",
      "1. one",
      "",
      "> quoted  ",
      "> line",
      "",
      "---",
      "",
      "```js",
      "let a = 1;",
      "```",
      "",
      "    indented",
      "",
      "<b>raw</b>",
    ].join("\n");
    const expected = [
      "Title here",
      "See the site (https://example.com/a) and empty or a **plan**.",
      "名前\tValue\t",
      "中文\tx\t",
      "• one",
      "  • inner",
      "• two",
      "3. three",
      "4. four",
      "Then:",
      "1. zero",
      "2. one",
      "quoted",
      "line",
      "let a = 1;",
      "indented",
      "<b>raw</b>",
      "",
    ].join("\n");
    expect(await exported(text, "txt")).toEqual({ text: expected, warnings: [CAPTION_NOTE, PLAIN_NOTE] });
  });
});

interface PageFacts {
  start: string;
  policy: string | null;
  title: string;
  style: string;
  scripts: number;
  headings: { id: string; tabindex: string | null; text: string }[];
  maths: { display: string | null; inDiv: boolean }[];
  errors: string[];
  images: { src: string; alt: string; title: string | null }[];
  body: string;
  cells: string[];
}

/** The exported page parsed by the browser. */
async function pageFacts(text: string): Promise<PageFacts> {
  const result = await exported(text, "html");
  expect(result.error).toBeUndefined();
  return page.evaluate((html) => {
    const doc = new DOMParser().parseFromString(html, "text/html");
    return {
      start: html.slice(0, 42),
      policy: doc.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute("content") ?? null,
      title: doc.title,
      style: doc.querySelector("style")?.textContent ?? "",
      scripts: doc.querySelectorAll("script").length,
      headings: [...doc.querySelectorAll("h1, h2, h3")].map((h) => ({
        id: h.id,
        tabindex: h.getAttribute("tabindex"),
        text: h.textContent ?? "",
      })),
      maths: [...doc.querySelectorAll("math")].map((m) => ({
        display: m.getAttribute("display"),
        inDiv: m.closest("div.math-display") !== null,
      })),
      errors: [...doc.querySelectorAll('span.math-error[role="note"]')].map((s) => s.textContent ?? ""),
      images: [...doc.querySelectorAll("img")].map((i) => ({
        src: i.getAttribute("src") ?? "",
        alt: i.getAttribute("alt") ?? "",
        title: i.getAttribute("title"),
      })),
      body: doc.body.textContent ?? "",
      cells: [...doc.querySelectorAll("td, th")].map((c) => c.textContent ?? ""),
    };
  }, result.text!);
}

describe("the HTML page", () => {
  test("is one standalone page with its own policy, the preview's heading ids and MathML formulas", async () => {
    const figure = pngUrl(2, 3);
    const text = [
      "# Notes",
      "# Notes",
      "## 数学 公式",
      "### ?!",
      "## Source page 12",
      "",
      "Inline $x^2$ and a price of 5 dollars.",
      "",
      "$$\\sum_{i=1}^n i$$",
      "",
      "| A | B |",
      "| - | - |",
      "| 中 | <b>c</b> |",
      "",
      `![a "plan"](${figure} "dropped") ![remote](https://example.com/p.png) ![local](images/p.png) ![gif](data:image/gif;base64,R0lGODlhAQABAAAAACw=)`,
    ].join("\n");
    const facts = await pageFacts(text);
    expect(facts.start).toBe('<!doctype html><html lang="en"><head><meta');
    expect(facts.policy).toBe(
      "default-src 'none'; img-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'",
    );
    expect(facts.title).toBe("Quorvalex document");
    expect(facts.style).toMatch(/^body\{max-width:760px;.*img\{max-width:100%\}$/);
    expect(facts.scripts).toBe(0);
    expect(facts.headings).toEqual([
      { id: "notes", tabindex: "-1", text: "Notes" },
      { id: "notes-1", tabindex: "-1", text: "Notes" },
      { id: "数学-公式", tabindex: "-1", text: "数学 公式" },
      { id: "section", tabindex: "-1", text: "?!" },
      { id: "source-page-12", tabindex: "-1", text: "Source page 12" },
    ]);
    expect(facts.maths).toEqual([
      { display: null, inDiv: false },
      { display: "block", inDiv: true },
    ]);
    expect(facts.body).not.toContain("$");
    expect(facts.cells).toEqual(["A", "B", "中", "<b>c</b>"]);
    expect(facts.images).toEqual([{ src: figure, alt: 'a "plan"', title: null }]);
    expect(facts.body).toContain("[Image: remote — https://example.com/p.png]");
    expect(facts.body).toContain("[Image: local — images/p.png]");
    // A data URL that is not embedded is bytes, not an address: only its label shows.
    expect(facts.body).toContain("[Image: gif]");
    expect(facts.body).not.toContain("R0lGOD");
  });

  test("Markdown as other tools write it: both display forms are MathML, and every word nested past the parser's limit stays", async () => {
    const facts = await pageFacts(WRITTEN_ELSEWHERE);
    expect(facts.maths).toEqual([
      { display: "block", inDiv: true },
      { display: "block", inDiv: true },
    ]);
    expect(facts.errors).toEqual([]);
    expect(facts.body).not.toContain("$$");
    const deep = `${deepQuote(150, "quote")}\n${deepList(70, "item")}\nclosing paragraph`;
    expect(missingWords(deep, facts.body)).toEqual([]);
    expect(missingWords(deep, (await exported(WRITTEN_ELSEWHERE, "txt")).text!)).toEqual([]);
  });

  test("a formula KaTeX refuses is kept as its source for review, without control characters", async () => {
    const facts = await pageFacts(
      "Bad $\\frac{1$ and $\\htmlClass{a}{b}$ and $a\u0001<b>$.\n\n" + `$$${"\\a".repeat(300)}$$`,
    );
    expect(facts.maths).toEqual([]);
    expect(facts.errors.slice(0, 3)).toEqual([
      "Formula needs review: \\frac{1",
      "Formula needs review: \\htmlClass{a}{b}",
      "Formula needs review: a<b>",
    ]);
    expect(facts.errors[3]).toBe("Formula needs review: " + "\\a".repeat(200));
  });

  test("a formula with a command that reaches outside it is kept for review, never drawn", async () => {
    const facts = await pageFacts("$\\href{https://example.com}{x}$ $\\style{color:red}{y}$");
    expect(facts.maths).toEqual([]);
    expect(facts.errors).toEqual([
      "Formula needs review: \\href{https://example.com}{x}",
      "Formula needs review: \\style{color:red}{y}",
    ]);
  });

  test("a data URL that claims PNG but is broken fails the export with the image sentence", async () => {
    expect(await exported("![x](data:image/png;base64,AAAA)", "html")).toEqual({
      error: "An embedded image could not be read.",
    });
  });
});

describe("routing and limits", () => {
  test("a format without a writer answers a sentence; the budget comes first", async () => {
    expect(await exported("x", "json")).toEqual({ error: "Unsupported export format." });
    expect(await exported("a".repeat(1_048_577), "md")).toEqual({
      error: "Conversion supports up to 1 MiB of text plus 6 MiB of embedded figures.",
    });
  });

  test("docx is written in the same worker as a ZIP package", async () => {
    const start = await page.evaluate(async () => {
      const { exportSource } = await load("/src/export/export-task.ts");
      const result = await exportSource("# Title\n\nArea $x^2$.", "docx");
      return [...result.bytes.slice(0, 2)];
    });
    expect(start).toEqual([0x50, 0x4b]);
  });

  test("16 MiB of output passes the worker and exportSource; one byte more fails each with its sentence", async () => {
    const outcomes = await page.evaluate(async () => {
      const { exportJob } = await load("/src/export/export-job.ts");
      const { finishExport } = await load("/src/export/export-task.ts");
      const limit = 16_777_216;
      const attempt = async (run: () => Promise<{ bytes: Uint8Array }> | { bytes: Uint8Array }) => {
        try {
          return (await run()).bytes.length;
        } catch (failure) {
          return (failure as Error).message;
        }
      };
      const request = { text: "x", format: "md", paper: "A4" };
      const result = (size: number) => ({ bytes: new Uint8Array(size), warnings: ["w", "w"] });
      return {
        worker: [
          await attempt(() => exportJob(request, () => new Uint8Array(limit))),
          await attempt(() => exportJob(request, () => new Uint8Array(limit + 1))),
        ],
        task: [
          await attempt(() => finishExport(result(limit), "x", "md")),
          await attempt(() => finishExport(result(limit + 1), "x", "md")),
        ],
        warnings: finishExport(result(1), "| a |\n| - |\n| b |", "txt").warnings,
      };
    });
    expect(outcomes).toEqual({
      worker: [16_777_216, "Export exceeds the 16 MiB output limit."],
      task: [16_777_216, "Output exceeds 16 MiB."],
      warnings: ["w", PLAIN_NOTE],
    });
  });

  test("an aborted signal stops before any worker starts", async () => {
    const outcome = await page.evaluate(async () => {
      const { exportSource } = await load("/src/export/export-task.ts");
      const controller = new AbortController();
      controller.abort();
      return exportSource("x", "md", { signal: controller.signal }).catch((failure: Error) => failure.message);
    });
    expect(outcome).toBe("Conversion cancelled.");
  });
});
