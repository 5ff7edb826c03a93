// The Office parts' parser against the web view's own: the same tree, node for node, for the
// XML Office writers produce, and a refusal wherever that parser reports an error.
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { pageForFile } from "../file-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

interface Reading {
  ours: string;
  theirs: string;
  ourNodes: number;
  theirNodes: number;
}

function readBoth(text: string): Promise<Reading> {
  return page.evaluate(async (text) => {
    const { guardedParse } = await load("/src/import/xml/guarded-xml.ts");
    const { runToEnd } = await load("/src/import/generator-runners.ts");
    const guard = { maxNodes: 1_000, maxDepth: 80, damaged: "damaged", tooComplex: "too complex", nodes: 0, admit() {} };
    // Each node as the readers see it: kind, names, attributes (in any order) and text.
    const describe = (document: Document): { lines: string; nodes: number } => {
      const lines: string[] = [];
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
      for (let node: Node | null = walker.currentNode; node; node = walker.nextNode()) {
        const element = node as Element;
        const attributes = node.nodeType === 1 ? [...element.attributes].map((a) => `${a.namespaceURI} ${a.name}=${JSON.stringify(a.value)}`).sort() : [];
        lines.push([node.nodeType, element.namespaceURI ?? "", node.nodeName, JSON.stringify(node.nodeValue), ...attributes].join(" "));
      }
      return { lines: lines.join("\n"), nodes: lines.length };
    };
    let ours: { lines: string; nodes: number };
    try {
      ours = describe(runToEnd(guardedParse(text, guard)));
      ours.nodes = guard.nodes;
    } catch (failure) {
      ours = { lines: `refused: ${(failure as Error).message}`, nodes: 0 };
    }
    const parsed = new DOMParser().parseFromString(text, "application/xml");
    const theirs = parsed.getElementsByTagNameNS("*", "parsererror").length > 0 ? { lines: "refused: damaged", nodes: 0 } : describe(parsed);
    return { ours: ours.lines, theirs: theirs.lines, ourNodes: ours.nodes, theirNodes: theirs.nodes };
  }, text);
}

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

test.each([
  ["a declaration, namespaces and a prefixed attribute", `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:document xmlns:w="${W}" xmlns:r="urn:r"><w:body><w:p w:rsidR="00A1"><w:r r:id="rId1"><w:t>Text</w:t></w:r></w:p></w:body></w:document>`],
  ["a default namespace, one redeclared and one undone", `<sst xmlns="urn:a" count="2"><si><t>one</t></si><x xmlns="urn:b"><y xmlns=""><z/></y></x></sst>`],
  ["references in text and attributes", `<a v="&lt;&#x41;&#66;&quot;&apos;&amp;&gt;">x &amp; y &#x1F600; &lt;z&gt; &#10;</a>`],
  ["line ends, tabs and breaks in attributes and text", `<a v="one\r\ntwo\tthree\nfour&#10;&#9;five">line\r\nnext\rlast</a>`],
  ["white space kept between elements and in xml:space", `<a>\n  <b xml:space="preserve">  two  </b>\n  <c/> </a>`],
  ["comments, processing instructions and CDATA", `<!-- before --><?pi data?><a><![CDATA[<b>&amp;</b>]]><!-- inside --><?mso-application progid="Word.Document"?>text</a><!-- after -->`],
  ["a byte order mark and single quotes", `\uFEFF<a b='it&apos;s "quoted"' c = "spaced" />`],
  ["empty and self-closed elements", `<a><b></b><c/><d e=""/></a>`],
])("%s reads as the web view reads it", async (_, text) => {
  const reading = await readBoth(text);
  expect(reading.ours).toBe(reading.theirs);
  expect(reading.ours).not.toMatch(/^refused/);
  expect(reading.ourNodes).toBe(reading.theirNodes);
});

test.each([
  ["an end tag that does not match", "<a><b></a></b>"],
  ["an element left open", "<a><b></b>"],
  ["an undeclared prefix", "<w:a/>"],
  ["an undeclared attribute prefix", "<a w:b='1'/>"],
  ["an unknown entity", "<a>&nbsp;</a>"],
  ["a bare ampersand", "<a>fish & chips</a>"],
  ["a reference to a forbidden character", "<a>&#0;</a>"],
  ["a forbidden character", "<a>\u0001</a>"],
  ["the same attribute twice", `<a b="1" b="2"/>`],
  ["the same attribute twice through two prefixes", `<a xmlns:p="urn:x" xmlns:q="urn:x" p:b="1" q:b="2"/>`],
  ["attributes without space between them", `<a b="1"c="2"/>`],
  ["a less-than sign in an attribute", `<a b="<"/>`],
  ["two roots", "<a/><b/>"],
  ["text outside the root", "<a/>text"],
  ["no root", "<!-- nothing -->"],
  ["an empty prefix declaration", `<a xmlns:p=""/>`],
  ["a declaration after the start", ` <?xml version="1.0"?><a/>`],
  ["an unclosed comment", "<a><!-- open</a>"],
  ["a name of two colons", `<a xmlns:p="urn:x"><p:b:c/></a>`],
])("%s is refused as damaged", async (_, text) => {
  const reading = await readBoth(text);
  expect(reading).toMatchObject({ ours: "refused: damaged", theirs: "refused: damaged" });
});

test("the node count and depth stop a part as they grow", async () => {
  const outcomes = await page.evaluate(async () => {
    const { guardedParse } = await load("/src/import/xml/guarded-xml.ts");
    const { runToEnd } = await load("/src/import/generator-runners.ts");
    const read = (text: string, maxNodes: number, maxDepth: number) => {
      const guard = { maxNodes, maxDepth, damaged: "damaged", tooComplex: "too complex", nodes: 0, admit() {} };
      try {
        runToEnd(guardedParse(text, guard));
        return `read ${guard.nodes}`;
      } catch (failure) {
        return (failure as Error).message;
      }
    };
    const wide = `<a>${"<b>t</b>".repeat(10)}</a>`;
    const deep = `${"<d>".repeat(10)}${"</d>".repeat(10)}`;
    return [read(wide, 22, 80), read(wide, 21, 80), read(deep, 100, 10), read(deep, 100, 9)];
  });
  expect(outcomes).toEqual(["read 22", "too complex", "read 11", "too complex"]);
});
