import { describe, expect, test } from "vitest";
import { commonmarkLanguage } from "@codemirror/lang-markdown";
import type { MarkdownConfig, MarkdownParser } from "@lezer/markdown";
import { linearHtmlTag } from "../../../../src/writer/editor/html-tag";
import { linearInlineCode } from "../../../../src/writer/editor/inline-code";

const library = commonmarkLanguage.parser as MarkdownParser;

/** Seeded, so a failing string is found again. */
function randomTexts(pieces: string[], count: number, seed: number): string[] {
  let state = seed;
  const next = () => (state = (state * 1_103_515_245 + 12_345) % 2 ** 31) / 2 ** 31;
  return Array.from({ length: count }, () => Array.from({ length: 1 + Math.floor(next() * 40) }, () => pieces[Math.floor(next() * pieces.length)]).join(""));
}

function sameTreesAsLibrary(rule: MarkdownConfig, cases: string[], pieces: string[]) {
  const linear = library.configure(rule);
  test.each(cases)("%j", (text) => {
    expect(linear.parse(text).toString()).toBe(library.parse(text).toString());
  });
  test("random strings of its marks", () => {
    for (const text of randomTexts(pieces, 3_000, 7)) expect([text, linear.parse(text).toString()]).toEqual([text, library.parse(text).toString()]);
  });
  return linear;
}

const nodes = (tree: { iterate: (spec: { enter: (node: { name: string; from: number; to: number }) => void }) => void }) => {
  const found: string[] = [];
  tree.iterate({ enter: (node) => { found.push(`${node.name}@${node.from}-${node.to}`); } });
  return found;
};

describe("the linear code span rule", () => {
  const linear = sameTreesAsLibrary(linearInlineCode, [
    "a `b` c", "`` a ` b ``", "`a", "``a`", "`a``b`", "```a``b`c```", "x \\`a` b`", "`a\nb`",
    "` `` ``` ```` ```", "`a` `b` ``c``", "*`a*`", "[`a](b)`", "<a href='`'>`", "a ``b ``` c `` d",
  ], ["`", "``", "```", "a", " ", "\n", "\\", "*", "[", "]", "<", ">"]);

  test("a paragraph of runs of every length up to 2,000 is read (the library's rule reads n^1.5 characters there)", () => {
    const text = Array.from({ length: 2_000 }, (_, k) => `x${"`".repeat(k + 1)}`).join("\n");
    expect(nodes(linear.parse(text))).toEqual([`Document@0-${text.length}`, `Paragraph@0-${text.length}`]);
  });
});

describe("the linear HTML rule", () => {
  const linear = sameTreesAsLibrary(linearHtmlTag, [
    "a <!-- b --> c", "a <!--> b", "a <!---> b", "a <!----> b", "a <!-- b", "a <!-- b <!-- c -->", "a <!--x@y> b",
    "a <? b ?> c", "a <?> b ?>", "a <? b", "a <!DOCTYPE html> b", "a <!D", "a <![CDATA[ x ]]> b", "a <![CDATA[ x ]> b",
    "a <b c='d'> e </b>", "a <https://x.org> b", "a <x@y.org> b", "a <b\nc='<d>'>", "a < b", "a <", "`<!--` -->",
  ], ["<", "!--", "-->", "?", "?>", ">", "!D", "![CDATA[", "]]>", "a", " ", "\n", "-", "@", ":", "'", "`"]);

  test.each(["<!--", "<?", "<!X", "<![CDATA["])("a paragraph of eight lines of unclosed %j is read (the library's rule reads n²/2 characters there)", (opener) => {
    const line = `x ${opener.repeat(Math.floor(60_000 / opener.length))}`;
    const text = Array.from({ length: 8 }, () => line).join("\n");
    expect(nodes(linear.parse(text))).toEqual([`Document@0-${text.length}`, `Paragraph@0-${text.length}`]);
  });
});
