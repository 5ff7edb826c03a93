import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";
import type { Harness } from "../harness";
import { jpegUrl, pngBytes, pngUrl } from "../../unit/shared/image-fixtures";
import { literalMarkers, previewText } from "../../tools/preview-text";

let harness: Harness;
let page: Page;

pageForFile(async (opened) => {
  ({ harness, page } = opened);
  await page.evaluate(async () => {
    const w = window as unknown as Record<string, unknown>;
    w.convert = (await load("/src/shared/html-to-markdown.ts")).htmlToMarkdown;
    w.markdown = (await load("/src/shared/markdown-factory.ts")).createMarkdown();
  });
});

type Convert = (html: string, force?: boolean) => string | null;

function convert(html: string, force = false): Promise<string | null> {
  return page.evaluate(
    ([html, force]) => ((window as unknown as { convert: Convert }).convert)(html, force),
    [html, force] as const,
  );
}

/** The conversion rendered back to HTML by the project's Markdown parser. */
function rendered(html: string, force = false): Promise<string> {
  return page.evaluate(
    ([html, force]) => {
      const w = window as unknown as { convert: Convert; markdown: { render(text: string): string } };
      return w.markdown.render(w.convert(html, force) ?? "");
    },
    [html, force] as const,
  );
}

const png = pngUrl(2, 2);

describe("htmlToMarkdown", () => {
  test.each([
    ["text in span and p elements is no structure", "<span>plain</span><p>text</p>", false, null],
    ["an empty input", "", true, null],
    ["500,001 characters", `<b>${"x".repeat(499_994)}</b>`, true, null],
    ["only a script", "<script>alert(1)</script>", true, ""],
    ["paragraphs apart by one blank line", "<p>one</p><p><strong>two</strong></p><p>three</p>", false, "one\n\n**two**\n\nthree"],
    ["Markdown characters in text", "<p>a * b _ c [d] \\ `e` # f &lt;g</p>", true, "a \\* b \\_ c \\[d\\] \\\\ \\`e\\` # f <g"],
    ["formula, strike-through and entity characters in text", "<p>{$mode x} or {$mode y}, ~~no~~, &amp;copy; &amp; co</p>", true, "{\\$mode x} or {\\$mode y}, \\~\\~no\\~\\~, \\&copy; & co"],
    [
      "links by their scheme",
      '<a href="page.html">rel</a> <a href="//h.test/x">proto</a> <a href="https://h.test/a b(c)">web</a> ' +
        '<a href="MAILTO:x@h.test">mail</a> <a href="#top">top</a> <a href="/abs">abs</a> <a href="javascript:alert(1)">js</a>',
      false,
      "rel proto [web](https://h.test/a%20b%28c%29) [mail](MAILTO:x@h.test) [top](#top) [abs](/abs) js",
    ],
    ["an ordered list from 3", '<ol start="3"><li>a</li><li>b</li><li>c</li></ol>', false, "3. a\n4. b\n5. c"],
    ["an ordered list from 0", '<ol start="0"><li>a</li></ol>', false, "1. a"],
    ["an ordered list from a word", '<ol start="x"><li>a</li></ol>', false, "1. a"],
    ["a list item of two lines", "<ul><li>one<br>two</li><li>three</li><p>ignored</p></ul>", false, "- one\n  two\n- three"],
    ["a nested list", "<ul><li>a<ul><li>b</li></ul></li></ul>", false, "- a\n\n  - b"],
    [
      "lists set beside their items, as generated pages nest them, go into the item before; an item left empty goes",
      "<ul><li>a</li><ul><li>b</li><ol><li>c</li></ol></ul><li><button>x</button></li><li>d</li></ul><ol><ul><li>e</li></ul><li>f</li></ol>",
      false,
      "- a\n\n  - b\n\n    1. c\n- d\n\n1. - e\n2. f",
    ],
    ["a pre holding three backticks", "<pre>a\n```\nb</pre>", false, "````\na\n```\nb\n````"],
    ["a pre with line-break elements", "<pre>a<br>b<br></pre>", false, "```\na\nb\n```"],
    ["a pre inside a blockquote", "<blockquote><p>q</p><pre>x\ny</pre></blockquote>", false, "> q\n>\n> ```\n> x\n> y\n> ```"],
    ["a pre inside a list item", "<ul><li><pre>code</pre></li></ul>", false, "- ```\n  code\n  ```"],
    ["a pre inside a numbered item", "<ol start=\"9\"><li>a</li><li><pre>x</pre></li></ol>", false, "9. a\n10. ```\n    x\n    ```"],
    ["a pre inside a quoted list item", "<blockquote><ul><li><pre>x</pre></li></ul></blockquote>", false, "> - ```\n>   x\n>   ```"],
    ["a pre inside a table cell", "<table><tr><th>h</th></tr><tr><td><pre>x|y\nz\n</pre></td></tr></table>", false, "| h |\n| --- |\n| ` x\\|y<br>z ` |"],
    ["inline code", "<p>use <code>a`b</code> <em>now</em></p>", false, "use `` a`b `` *now*"],
    ["inline code over line breaks, as pretty-printed pages hold it", "<p><code><a href=\"#a\">\nfirst</a> and\n\n<a href=\"#b\">second</a></code> ok</p>", false, "` first and second ` ok"],
    ["a table of rows of 2 and 3 cells", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>", false, "a b\n\nc d e"],
    ["a table of equal rows", "<table><tr><th>h1</th><th>h2</th></tr><tr><td>a<br>b</td><td>c|d</td></tr></table>", false, "| h1 | h2 |\n| --- | --- |\n| a<br>b | c\\|d |"],
    ["headings", "<h2>Title</h2><p>x</p><h6>small</h6>", false, "## Title\n\nx\n\n###### small"],
    ["a heading holding line breaks stays one heading", '<h2><a name="s1"></a>\n<br>\n1.2 Cache<br>Objects</h2><p>x</p>', false, "## 1.2 Cache Objects\n\nx"],
    ["emphasis with edge blanks", "<p><em>e</em> and<i> i </i>.</p>", false, "*e* and *i* ."],
    [
      "a mark inside the same mark adds no delimiters, so italic in italic stays italic",
      "<p><i><em>both</em> i</i> <b>x <strong>y</strong></b> <b><i>z</i></b></p>",
      false,
      "*both i* **x y** ***z***",
    ],
    ["emphasis over a line break", "<p><i>a<br>b</i> <b>c<br></b>d</p>", false, "*a\nb* **c**\nd"],
    [
      "emphasis around whole paragraphs, as a word processor copies them",
      '<meta charset="utf-8"><b style="font-weight:normal;" id="docs-internal-guid-1"><p><span>First</span></p><p><span>Second</span></p></b>',
      false,
      "First\n\nSecond",
    ],
    ["emphasis around a heading", "<b><h2>Title</h2></b><i><pre>x</pre></i>", false, "## Title\n\n```\nx\n```"],
    ["active and interactive elements", "<p>a<script>x</script><style>y</style><button>b</button><svg><text>s</text></svg>c</p>", true, "ac"],
    ["forced, an embedded PNG and a web image", `<p><img alt="a [b]" src="${png}"> <img src="https://h.test/logo.png" alt="logo"> <img></p>`, true, `![a b](${png}) [Image: logo] [Image: image]`],
    ["unforced, images are dropped", `<p><b>x</b><img alt="a" src="${png}"><img src="https://h.test/l.png"></p>`, false, "**x**"],
    [
      "pretty-printed markup",
      "<div>\n    <p>\n        Hello\n        <b>world</b>\n    </p>\n    <ul>\n        <li>\n            one\n        </li>\n    </ul>\n</div>",
      false,
      "Hello **world**\n\n- one",
    ],
  ])("%s", async (_, html, force, expected) => {
    expect(await convert(html, force)).toBe(expected);
  });

  test("500,000 characters still convert", async () => {
    expect(await convert(`<b>${"x".repeat(499_993)}</b>`, true)).toBe(`**${"x".repeat(499_993)}**`);
  });

  test("a long run of line breaks inside emphasis converts without trying every split of it", async () => {
    expect(await convert(`<b>a${"<br>".repeat(100_000)}b</b>`, true)).toBe("a\n\nb");
  });

  test.each([
    ["a list item", "<ul><li><pre>x = 1</pre></li><li>two</li></ul>", "<li>\n<pre><code>x = 1\n</code></pre>\n</li>"],
    ["a numbered item", '<ol start="9"><li>a</li><li><pre>x = 1</pre></li></ol>', "<li>\n<pre><code>x = 1\n</code></pre>\n</li>"],
    ["a quote", "<blockquote><pre>x = 1</pre></blockquote>", "<blockquote>\n<pre><code>x = 1\n</code></pre>\n</blockquote>"],
    ["a table cell", "<table><tr><th>h</th></tr><tr><td><pre>x = 1</pre></td></tr></table>", "<td><code>x = 1</code></td>"],
    ["a heading", "<h3><pre>x = 1</pre></h3>", "<pre><code>x = 1\n</code></pre>"],
    ["a link", '<a href="/a"><pre>x = 1</pre></a>', "<pre><code>x = 1\n</code></pre>"],
  ])("a code block in %s renders as code and leaves no placeholder", async (_, html, expected) => {
    const markdown = (await convert(html))!;
    expect(markdown).not.toMatch(/QVXCODEBLOCK|END\b/);
    expect(await rendered(html)).toContain(expected);
  });

  test("pretty-printed markup renders as paragraphs and lists, not code", async () => {
    const html = "<div>\n        <p>\n            Some <i>text</i>\n        </p>\n        <ol>\n            <li>\n                one\n            </li>\n        </ol>\n</div>";
    expect(await rendered(html)).toBe("<p>Some <em>text</em></p>\n<ol>\n<li>one</li>\n</ol>\n");
  });

  test("numbered items nested in numbered items keep their paragraphs in the items, not as code", async () => {
    const html = "<ol><li><h2>General</h2><ol><li><h3>What is it?</h3><p>It is <i>small</i>.</p><p>And fast.</p></li></ol></li></ol>";
    expect(await convert(html)).toBe("1. ## General\n\n   1. ### What is it?\n\n      It is *small*.\n\n      And fast.");
    const out = await rendered(html);
    expect(out).not.toContain("<pre>");
    expect(out).toContain("<h3>What is it?</h3>\n<p>It is <em>small</em>.</p>\n<p>And fast.</p>");
  });

  test("a table of equal rows renders as a table with its line breaks kept in the cells", async () => {
    const html = "<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1<br>2</td><td>x|y</td></tr></tbody></table>";
    const out = await rendered(html);
    expect(out).toContain("<th>a</th>\n<th>b</th>");
    expect(out).toContain("<td>1&lt;br&gt;2</td>\n<td>x|y</td>");
  });

  test("an input that spells a placeholder stays text", async () => {
    const fake = "<p><b>QVXCODEBLOCK00000000000000000000000000000000_0END</b></p><pre>real</pre>";
    expect(await convert(fake)).toBe("**QVXCODEBLOCK00000000000000000000000000000000\\_0END**\n\n```\nreal\n```");
  });

  test("forced, an embedded image that fails its check fails the conversion; unforced it is dropped", async () => {
    const wrong = `data:image/jpeg;base64,${Buffer.from(pngBytes(2, 2)).toString("base64")}`;
    const html = `<p><b>x</b><img src="${wrong}"></p>`;
    await expect(convert(html, true)).rejects.toThrow("The embedded image type does not match its contents.");
    expect(await convert(html, false)).toBe("**x**");
    expect(await convert(`<img src="${jpegUrl(3, 3)}">`, true)).toBe(`![image](${jpegUrl(3, 3)})`);
  });
});

describe("active content in pasted HTML", () => {
  test("runs no handler and requests nothing", async () => {
    const fresh = await harness.open();
    await fresh.evaluate(async () => {
      (window as unknown as Record<string, unknown>).convert = (await load("/src/shared/html-to-markdown.ts")).htmlToMarkdown;
    });
    const requests: string[] = [];
    fresh.on("request", (request) => requests.push(request.url()));
    const html = [
      '<img src=x onerror="window.fired = (window.fired || 0) + 1">',
      '<img src="/probe/image.png" onload="window.fired = 1">',
      "<script>window.fired = 1</script>",
      '<svg><image href="/probe/svg.png"/></svg><svg onload="window.fired = 1"></svg>',
      '<iframe src="/probe/frame.html" onload="window.fired = 1"></iframe>',
      '<link rel="stylesheet" href="/probe/style.css"><style>@import "/probe/import.css";</style>',
      '<video src="/probe/video.mp4" poster="/probe/poster.png"></video><audio src="/probe/audio.mp3"></audio>',
      '<object data="/probe/object.bin"></object><embed src="/probe/embed.bin">',
      '<input autofocus onfocus="window.fired = 1"><details open ontoggle="window.fired = 1"></details>',
      '<div style="background: url(/probe/background.png)">styled</div><b>bold</b>',
    ].join("");
    const answers = await fresh.evaluate(async (html) => {
      const convert = (window as unknown as { convert: Convert }).convert;
      const answers = [convert(html, false), convert(html, true)];
      await new Promise((resolve) => setTimeout(resolve, 500));
      return { answers, fired: (window as unknown as { fired?: number }).fired ?? 0 };
    }, html);
    expect(answers.fired).toBe(0);
    expect(requests).toEqual([]);
    expect(answers.answers[0]).toBe("styled\n\n**bold**");
    expect(answers.answers[1]).toBe("[Image: image][Image: image]\n\nstyled\n\n**bold**");
  });

  // Saved pages put links around whole cards and contents entries, bare addresses in text and
  // blocks in infobox cells: the preview must show their text and links, and no markup.
  test.each([
    [
      "a result card: its heading is the link, its snippet stays a paragraph",
      '<a href="https://h.test/r"><div><h3>Result title</h3><p>Snippet <b>text</b></p></div></a>',
      "### [Result title](https://h.test/r)\n\nSnippet **text**",
      ["https://h.test/r"],
    ],
    [
      "navigation links around blocks, one after another",
      '<nav><a href="/home"><div>Home</div></a><a href="/news"><div><span>Latest</span><p>News</p></div></a></nav>',
      "[Home](/home)\n\n[Latest](/news)\n\nNews",
      ["/home", "/news"],
    ],
    [
      "a bare address with underscores is linked as written",
      "<p>See https://en.wikipedia.org/wiki/History_of_Things and a_b.</p>",
      "See https://en.wikipedia.org/wiki/History_of_Things and a\\_b.",
      ["https://en.wikipedia.org/wiki/History_of_Things"],
    ],
    [
      "a bare address split by a word-break opportunity and spans is linked whole, as written",
      "<p>See https://en.wikipedia.org/wiki/<wbr>History_<span>of</span><span class=x>_Microsoft</span> now.</p>",
      "See https://en.wikipedia.org/wiki/History_of_Microsoft now.",
      ["https://en.wikipedia.org/wiki/History_of_Microsoft"],
    ],
    [
      "a table's caption is a paragraph before its table",
      "<table><caption>Table 1: <b>Sales</b>\n by region</caption><tr><th>a</th><th>b</th></tr><tr><td>1</td><td>2</td></tr></table>",
      "Table 1: **Sales** by region\n\n| a | b |\n| --- | --- |\n| 1 | 2 |",
      [],
    ],
    [
      "infobox rows of one and two cells, a cell holding a block",
      '<table class="infobox"><tr><th colspan="2">Contoso</th></tr><tr><th>Revenue</th><td><div>US$73.4 billion (2023)</div></td></tr><tr><th><a href="https://h.test/assets">Total assets</a></th><td>US$9 billion</td></tr></table>',
      "Contoso\n\nRevenue US\\$73.4 billion (2023)\n\n[Total assets](https://h.test/assets) US\\$9 billion",
      ["https://h.test/assets"],
    ],
  ])("%s", async (_, html, expected, links) => {
    const markdown = (await convert(html, true))!;
    expect(markdown).toBe(expected);
    const source = await page.evaluate((html) => {
      const template = document.createElement("template");
      template.innerHTML = html;
      return template.content.textContent ?? "";
    }, html);
    expect(literalMarkers(markdown, source)).toEqual([]);
    expect(previewText(markdown).links).toEqual(links);
  });
});
