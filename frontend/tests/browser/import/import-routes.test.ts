import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

interface SourceLike {
  name?: string;
  kind: string;
  text?: string | null;
  bytes?: number[] | null;
  error?: string | null;
}

/** importSource in the page: the Markdown, or the failure's name and message. */
function importIn(source: SourceLike, abort = false): Promise<{ markdown?: string; failure?: string }> {
  return page.evaluate(
    async ({ source, abort }) => {
      const { importSource } = await load("/src/import/import.ts");
      const controller = new AbortController();
      if (abort) controller.abort();
      try {
        const full = { name: "file", text: null, bytes: null, error: null, ...source };
        return { markdown: await importSource(full, { signal: controller.signal }) };
      } catch (failure) {
        return { failure: `${(failure as Error).name}: ${(failure as Error).message}` };
      }
    },
    { source, abort },
  );
}

const failure = (message: string) => ({ failure: `Error: ${message}` });

describe("importSource routes", () => {
  test.each([
    ["Markdown passes unchanged", { kind: "md", text: "# T\n\n*a*" }, { markdown: "# T\n\n*a*" }],
    ["Markdown without text", { kind: "md" }, { markdown: "" }],
    [
      "Markdown over the budget",
      { kind: "md", text: "a".repeat(1_048_577) },
      failure("Conversion supports up to 1 MiB of text plus 6 MiB of embedded figures."),
    ],
    ["text loses one byte order mark", { kind: "txt", text: "\ufeff\ufeff# a_b" }, { markdown: "\ufeff# a\\_b" }],
    ["text is escaped", { kind: "txt", text: "# a_b" }, { markdown: "\\# a\\_b" }],
    ["text of 500,000 UTF-8 bytes", { kind: "txt", text: "é".repeat(250_000) }, { markdown: "é".repeat(250_000) }],
    ["text of 500,001 UTF-8 bytes", { kind: "txt", text: "é".repeat(250_000) + "a" }, failure("Import supports files up to 500 kB.")],
    ["an empty text", { kind: "txt", text: "" }, { markdown: "" }],
    [
      "HTML keeps its structure and embedded images only",
      { kind: "html", text: '<h1>T</h1><p>a*b <img alt="w" src="https://h.test/x.png"></p><script>x()</script>' },
      { markdown: "# T\n\na\\*b [Image: w]" },
    ],
    ["HTML of only a script", { kind: "html", text: "<script>x()</script>" }, { markdown: "" }],
    ["HTML of 20,000 nodes with its fragment", { kind: "html", text: "<br>".repeat(19_999) }, { markdown: "" }],
    ["HTML of 20,001 nodes", { kind: "html", text: "<br>".repeat(20_000) }, failure("This HTML document is too complex to import.")],
    ["HTML nested 100 deep", { kind: "html", text: "<span>".repeat(100) }, { markdown: "" }],
    ["HTML nested 101 deep", { kind: "html", text: "<span>".repeat(101) }, failure("This HTML document is too complex to import.")],
    [
      "a batch file that could not be read",
      { kind: "unknown", error: "Could not read this file. Check its size, format and permissions." },
      failure("Could not read this file. Check its size, format and permissions."),
    ],
    ["a kind without a reader", { kind: "unknown", text: "x" }, failure("Choose a DOCX, TXT or HTML file.")],
  ])("%s", async (_, source, expected) => {
    expect(await importIn(source)).toEqual(expected);
  });

  test("a cancelled import fails before any route, also for a source with an error", async () => {
    expect(await importIn({ kind: "md", text: "x" }, true)).toEqual({ failure: "AbortError: Conversion cancelled." });
    expect(await importIn({ kind: "unknown", error: "x" }, true)).toEqual({ failure: "AbortError: Conversion cancelled." });
  });
});

describe("generator runners", () => {
  test("runToEnd gives the final value; runCooperatively lets the event loop turn and closes the generator", async () => {
    const outcome = await page.evaluate(async () => {
      const { runCooperatively, runToEnd } = await load("/src/import/import.ts");
      function* count(n: number) {
        let sum = 0;
        for (let i = 1; i <= n; i++) {
          yield i;
          sum += i;
        }
        return sum;
      }
      const atOnce = runToEnd(count(3));
      // Each step spins for 2 ms of the page clock, so slices end and a zero-delay timer runs between them.
      let timerRan = false;
      let stepsBeforeTimer = -1;
      let closed = false;
      function* slow() {
        try {
          for (let step = 0; step < 20; step++) {
            const until = performance.now() + 2;
            while (performance.now() < until);
            if (timerRan && stepsBeforeTimer < 0) stepsBeforeTimer = step;
            yield;
          }
          return "done";
        } finally {
          closed = true;
        }
      }
      setTimeout(() => (timerRan = true), 0);
      const value = await runCooperatively(slow());
      return { atOnce, value, stepsBeforeTimer, closed };
    });
    expect(outcome.atOnce).toBe(6);
    expect(outcome.value).toBe("done");
    expect(outcome.stepsBeforeTimer).toBeGreaterThan(0);
    expect(outcome.closed).toBe(true);
  });

  test("an abort between slices ends the run with the cancellation error and closes the generator", async () => {
    const outcome = await page.evaluate(async () => {
      const { runCooperatively } = await load("/src/import/import.ts");
      const controller = new AbortController();
      let closed = false;
      let steps = 0;
      function* endless() {
        try {
          for (;;) {
            steps += 1;
            const until = performance.now() + 2;
            while (performance.now() < until);
            yield;
          }
        } finally {
          closed = true;
        }
      }
      setTimeout(() => controller.abort(), 0);
      try {
        await runCooperatively(endless(), { signal: controller.signal });
        return { error: "none", closed, steps };
      } catch (failure) {
        return { error: (failure as DOMException).name, closed, steps };
      }
    });
    expect(outcome.error).toBe("AbortError");
    expect(outcome.closed).toBe(true);
    expect(outcome.steps).toBeGreaterThan(0);
  });
});

// Text made of Markdown punctuation, block markers, entities, CJK, emoji and line breaks.
const ATOMS = [
  "\\", "`", "*", "_", "{", "}", "[", "]", "(", ")", "<", ">", "|", "~", "$", "&", "#", "+", "-", "=", ".", "!",
  ":", "'", '"', "1", "23", "a", "b", "Z", "中文", "。", "😀", " ", "  ", "\t", "\n", "\n\n", "\r\n", "\r", "    ",
  "&amp;", "&#35;", "&copy;", "1. ", "2) ", "# ", "###### ", "- ", "+ ", "* ", "---", "===", "~~~", "```", "$$",
  "http://a.test/x_y", "www.b.test", "a@b.test", "<http://c.test>", "[x]: /u", "![i](p)", "**b**", "__u__",
  "~~s~~", "$x$", "\\(", "|a|b|\n|-|-|", "<div>", "\n    ", "\n\t", "\n=\n", "\n--\n",
];

function randomTexts(seed: number, count: number): string[] {
  let state = seed;
  const next = () => {
    // mulberry32
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
  return Array.from({ length: count }, () => {
    const length = 1 + Math.floor(next() * 30);
    return Array.from({ length }, () => ATOMS[Math.floor(next() * ATOMS.length)]).join("");
  });
}

const folded = (text: string) => text.replace(/\s+/g, " ").trim();

test("escaped text renders through the preview's parser as exactly its own characters, in paragraphs only", async () => {
  const texts = randomTexts(20_261_216, 600);
  const rendered = await page.evaluate(async (texts) => {
    const { escapeMarkdownText } = await load("/src/import/import.ts");
    const { createMarkdown } = await load("/src/shared/markdown-factory.ts");
    const md = createMarkdown({ math: true, linkify: true });
    const box = document.createElement("div");
    return texts.map((text: string) => {
      box.innerHTML = md.render(escapeMarkdownText(text));
      const tags = new Set([...box.querySelectorAll("*")].map((element) => element.localName));
      return { content: box.textContent ?? "", tags: [...tags].sort() };
    });
  }, texts);
  texts.forEach((text, i) => {
    const { content, tags } = rendered[i]!;
    expect.soft(folded(content), JSON.stringify(text)).toBe(folded(text));
    expect.soft(tags.filter((tag) => !["p", "br", "a"].includes(tag)), JSON.stringify(text)).toEqual([]);
  });
});
