import { describe, expect, test } from "vitest";
import { commonmarkLanguage } from "@codemirror/lang-markdown";
import type { MarkdownConfig, MarkdownParser } from "@lezer/markdown";
import { linearHtmlTag } from "../../../../src/writer/editor/html-tag";
import { linearInlineCode } from "../../../../src/writer/editor/inline-code";
import { linearLinkEnd, withLinearPairing } from "../../../../src/writer/editor/inline-pairing";
import { linearLinkReference } from "../../../../src/writer/editor/link-reference";
import { linearListNesting, withLinearListItems } from "../../../../src/writer/editor/list-nesting";

const library = commonmarkLanguage.parser as MarkdownParser;

/** Seeded, so a failing string is found again. */
function randomTexts(pieces: string[], count: number, seed: number): string[] {
  let state = seed;
  const next = () => (state = (state * 1_103_515_245 + 12_345) % 2 ** 31) / 2 ** 31;
  return Array.from({ length: count }, () => Array.from({ length: 1 + Math.floor(next() * 40) }, () => pieces[Math.floor(next() * pieces.length)]).join(""));
}

/** `rule`'s parser gives the library's trees on `cases` and on random strings of `pieces`. */
function sameTreesAsLibrary(rule: MarkdownConfig | (() => MarkdownParser), cases: string[], pieces: string[]) {
  const linear = typeof rule === "function" ? rule() : library.configure(rule);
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

describe("the linear link reference definition", () => {
  const linear = sameTreesAsLibrary(linearLinkReference, [
    "[a]: b", "[a]: b\nc", "[a]: <b c>", "[a]: <b", "[a]:\nb", "[a]: b 'c'", "[a]: b 'c' d", "[a]: b\n'c'", "[a]: b\n'c' d", "[a]: b 'c\nd'\ne",
    "[a]: b \"c\nd\ne", "[a]: b (c)\n[d]: e", "[a]\n: b", "[ ]: b", "[a\\]]: b", "[a [b]: c", "[a]: b c", "[^1]: Note 1\n[^2]: Note 2",
    "> [a]: b\n> 'c'\n> d", "- [a]: b\n  'c'", "[a]: b\n===", `[${"x".repeat(1_200)}]: b`, `[${"x\n".repeat(600)}]: b`, "[a]: b\n\n[c]: d 'e",
  ], ["[", "]", ":", " ", "\n", "a", "<", ">", "'", "\"", "(", ")", "\\", "> ", "- ", "^1", "==="]);

  test("a paragraph of 20,000 lines that each begin like a definition is read (the library's reader copies the paragraph once for each line)", () => {
    const text = Array.from({ length: 20_000 }, (_, k) => `[^${k + 1}]: Note ${k + 1}`).join("\n");
    // Its 20,000 links are paired by the linear link end too.
    const tree = withLinearPairing(linear.configure(linearLinkEnd)).parse(text);
    expect(tree.topNode.firstChild?.name).toBe("Paragraph");
    expect(tree.topNode.firstChild?.to).toBe(text.length);
  });
});

describe("the linear link end and emphasis pairing", () => {
  const pairing = () => withLinearPairing(library.configure(linearLinkEnd));
  const linear = sameTreesAsLibrary(pairing, [
    "[a](b)", "[a](b 'c')", "[a](<b> \"c\")", "[a](b (c))", "[a](b (c)", "[a](b \"c)", "[a][b]", "[a]", "[]", "[ ](b)", "![a](b)", "[a [b](c) d](e)",
    "[![a](b)](c)", "[a *b](c)*", "*[a*](b)", "**a*", "*a**", "***a***", "*a **b** c*", "a*b*c", "_a_b_", "*a _b* c_", "**a *b* c**", "*a*** b*",
    "a* a* a* *b*", "[a](b \"c\\\" d\")", "[a](b 'c\n'd')", "[a](b\n'c')", "a ] b [c] d ]", "[[[a]]]", "![[a](b)](c)", "*a [b* c](d)",
    // Brackets after an image that holds a link still open links.
    "![*[](]([](", "![[a](b)] [c](d)", "![a [b](c)] [d]",
    // Destinations with no blank between them, parentheses nested, escaped or left open.
    "[a](b[a](b", "[a](b[a](b)", "[a](b(c)[d](e)", "[a](b(c)d)", "[a](b\\)c)", "[a](b\\(c)", "[a](b(c) d)", "[a](\\\\)b)", "[a](b((c)[d](e))", "[a](()[b](c))",
  ], ["[", "]", "(", ")", "![", "*", "**", "_", "__", "a", " ", "\n", "'", "\"", "\\", "<", ">", "b"]);

  test.each([
    ["a paragraph of unmatched closing runs on 20,000 lines", "a* b_ ".repeat(5).concat("\n").repeat(20_000)],
    ["links after 30,000 unclosed brackets", "[".repeat(30_000).concat("\n", "[a](b) ".repeat(10_000))],
    ["links each with an unclosed parenthesised title", "[a](b (c\n".repeat(20_000)],
    ["a line of 12,000 links with no blank between their destinations", "[a](b".repeat(12_000)],
  ])("%s is read (the library's pairing reads it once for each run or link)", (_name, text) => {
    const tree = linear.parse(text);
    expect(tree.topNode.firstChild?.name).toBe("Paragraph");
  });
});

describe("the linear list openings, rules and items going on", () => {
  const linear = sameTreesAsLibrary(() => withLinearListItems(library.configure(linearListNesting)), [
    "- a", "- - - a", "* * *", "- - -", "- -", "-\ta", "1. 2) a", "1. - 1) * a", "- \t- a", "-     a", "- a\n  - b\n    c", "***", "_ _ _\n- a",
    "a\n- - -", "a\n---", "10. a", "1234567890. a", "- [ ] a", "> - > 1. a", "\t-\t-\ta", "-\n  a", "- a\n\n  b", "+ a\n+ b", "1) a\n2. b",
    // Heading underlines beside rules: under a paragraph, in a list or a quote, under a lazy line, after an item.
    "One line.\n---\nnext", "a\n\n---", "a\n===\n---", "- a\n  ---", "- a\n---", "- a\n- - -", "> a\n> ---", "> a\n---", "> a\nb\n---",
    "- a\nb\n---", "1. a\n   b\n   ---", "    a\n---", "a\n    ---", "a\n   ---", "a\n-- -", "a\n***", "a\n___", "- ---\n---", "* a\n* * *",
    // Lines going on in open items, tabs reaching past an item's column.
    "- - a\n    b\n  c\nd", "- a\n\t- b\n\t  c", "1. - a\n\t  b", "-\ta\n \tb", "- a\n\n\n  b", "-\n\n  a", "> - a\n>   b", "- > a\n  > b\n  c",
  ], ["- ", "* ", "+ ", "1. ", "2) ", "-", "*", "_", " ", "\t", "\n", "a", "> ", "  ", "10", "---", "===", "\n\n", "    ", "\n  ", "\n\t", "\n \t"]);

  test.each([["bullets", "- "], ["numbers", "1. "], ["stars", "* "]])("a line opening 20,000 lists of %s is read (the library's rules read the rest of the line for each)", (_name, mark) => {
    const text = `${mark.repeat(20_000)}a`;
    const tree = linear.parse(text);
    expect(tree.topNode.firstChild?.to).toBe(text.length);
  });

  test("a list nested 1,000 deep, an item a line, is read (the library's rules count each open item's column from the line's start)", () => {
    const text = Array.from({ length: 1_000 }, (_, k) => `${"  ".repeat(k)}- a`).join("\n");
    const tree = linear.parse(text);
    let depth = 0;
    tree.iterate({ enter: (node) => { if (node.name === "ListItem") depth++; } });
    expect(depth).toBe(1_000);
  });
});
