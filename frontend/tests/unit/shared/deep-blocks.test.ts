// Blocks nested beyond markdown-it's depth limit keep their text in every parser the front
// end makes, and nothing the parser reaches changes.
import MarkdownIt from "markdown-it";
import { describe, expect, test } from "vitest";
import { plainText } from "../../../src/export/writers/text-writer";
import { createMarkdown } from "../../../src/shared/markdown-factory";
import { PreviewRenderer } from "../../../src/writer/preview/preview-renderer";
import { deepList, deepQuote, missingWords } from "../../tools/written-elsewhere";

const md = createMarkdown({ math: true });

function previewText(text: string): string {
  const renderer = new PreviewRenderer();
  return renderer
    .render(renderer.parse(text), new Map(), {})
    .map((block) => block.html)
    .join("")
    .replace(/<[^>]+>/g, " ");
}

const shapes: [string, string][] = [
  ["a quote 101 deep", deepQuote(101, "q")],
  ["a quote 150 deep", deepQuote(150, "q")],
  ["a list 60 deep", deepList(60, "item")],
  ["a list 70 deep", deepList(70, "item")],
  ["a list of 70 markers on one line", `${"- ".repeat(70)}inner`],
  ["an ordered list 70 deep", Array.from({ length: 70 }, (_, k) => `${"   ".repeat(k)}1. n${k}`).join("\n")],
  ["quotes and lists in turn, 120 deep", Array.from({ length: 120 }, (_, k) => `${"  ".repeat(k)}${k % 2 ? ">" : "-"} m${k}`).join("\n")],
];

describe("text nested beyond the parser's limit", () => {
  test.each(shapes)("%s: every word reaches the tokens, the plain text and the preview", (_, shape) => {
    const text = `${shape}\n\nclosing paragraph\n`;
    const tokens = md.parse(text, {});
    expect(tokens.reduce((depth, token) => depth + token.nesting, 0)).toBe(0);
    expect(missingWords(text, tokens.map((token) => token.content).join(" "))).toEqual([]);
    expect(missingWords(text, plainText(text))).toEqual([]);
    expect(missingWords(text, previewText(text))).toEqual([]);
  });

  test("the deeper blocks are paragraphs of their source inside the deepest quote held", () => {
    const tokens = md.parse(deepQuote(150, "q"), {});
    const paragraphs = tokens.filter((token) => token.type === "inline");
    const marks = ">".repeat(50);
    expect(paragraphs.map((token) => token.content)).toEqual([`${marks} qfirst qline\n${marks} qlazy\n${marks}\n${marks} qsecond`]);
    expect(tokens.filter((token) => token.type === "blockquote_open")).toHaveLength(100);
    expect(tokens.find((token) => token.type === "paragraph_open")!.map).toEqual([0, 4]);
  });

  test("a deep list item ends where its indentation ends, so the outer items stay items", () => {
    const text = `${deepList(60, "item")}\n- outer`;
    const items = md.parse(text, {}).filter((token) => token.type === "list_item_open" && token.level === 1);
    expect(items).toHaveLength(2);
  });

  test("text the parser reaches is parsed as before", () => {
    const plain = new MarkdownIt("default", { html: false });
    for (const text of [deepQuote(99, "q"), deepList(49, "item"), "> a\n>\n> - b\n>   > c\n\nd", "- a\n\n  b\n- c"]) {
      expect(createMarkdown().parse(text, {})).toEqual(plain.parse(text, {}));
    }
  });
});
