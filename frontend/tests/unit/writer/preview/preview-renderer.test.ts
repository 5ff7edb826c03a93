import { describe, expect, test } from "vitest";
import { PreviewRenderer } from "../../../../src/writer/preview/preview-renderer";
import { formulaKey } from "../../../../src/writer/preview/formula-key";
import { HeadingIds, headingSlug } from "../../../../src/shared/heading-ids";

// 1x1 PNG.
const PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const renderer = new PreviewRenderer();
const render = (text: string, images: Record<string, string> = {}, formulas = new Map()) =>
  renderer.render(renderer.parse(text), formulas, Object.assign(Object.create(null), images));

describe("heading ids", () => {
  test.each([
    ["Notes", "notes"],
    ["Hello,  World!", "hello-world"],
    ["?!…", "section"],
    ["数学 公式", "数学-公式"],
    ["Café_au-lait", "café_au-lait"],
    ["Source page 3", "source-page-3"],
    ["Source page 3 ", "source-page-3"],
  ])("%s → %s", (text, id) => {
    expect(headingSlug(text.trimEnd())).toBe(id);
  });

  test("duplicates take the first free suffix", () => {
    const ids = new HeadingIds();
    expect(["Notes", "Notes", "Notes-1", "Notes"].map((t) => ids.next(t))).toEqual([
      "notes",
      "notes-1",
      "notes-1-1",
      "notes-2",
    ]);
  });
});

describe("preview blocks", () => {
  test("one block per top-level construct, lines relative to the block", () => {
    const blocks = render("# A\n\npara\nmore\n\n- one\n\n- two\n\n> quote\n");
    expect(blocks.map((b) => b.line)).toEqual([0, 2, 5, 9]);
    expect(blocks[0]!.html).toBe('<h1 id="doc:a" tabindex="-1" data-source-line="1">A</h1>\n');
    expect(blocks[2]!.html).toContain('<ul data-source-line="1">');
    expect(blocks[2]!.html).toContain('<p data-source-line="3">two</p>');
  });

  test("headings with the same text in one document", () => {
    const html = render("# Notes\n\n## Notes\n\n# Source page 2\n\n# Source page 2\n").map((b) => b.html).join("");
    expect(html).toContain('id="doc:notes"');
    expect(html).toContain('id="doc:notes-1"');
    expect(html.match(/id="doc:source-page-2"/g)).toHaveLength(1);
    expect(html).toContain('id="doc:source-page-2-1"');
  });

  test("raw HTML is text, links get rel, bare addresses are linked", () => {
    const html = render("<b>x</b> [a](https://e.test) www.example.com\n")[0]!.html;
    expect(html).toContain("&lt;b&gt;x&lt;/b&gt;");
    expect(html).toContain('<a href="https://e.test" rel="noreferrer noopener">a</a>');
    expect(html).toContain('href="http://www.example.com" rel="noreferrer noopener"');
  });

  test.each([
    ["an embedded PNG", `![dot](${PNG})`, {}, true],
    ["a resolved relative image", "![dot](images/a.png)", { "images/a.png": PNG }, true],
    ["an unresolved relative image", "![dot](images/a.png)", {}, false],
    ["a web image", "![dot](https://e.test/a.png)", {}, false],
    ["a broken data URL", "![dot](data:image/png;base64,AAAA)", {}, false],
    ["a name shared with Object's prototype", "![dot](constructor)", {}, false],
  ])("%s", (_name, text, images, shown) => {
    const html = render(text, images)[0]!.html;
    if (shown) expect(html).toContain(`<img src="${PNG}" alt="dot" loading="lazy">`);
    else expect(html).toContain('<span class="image-placeholder">[Image unavailable: dot — check its path or insert a PNG/JPEG]</span>');
  });

  test("formulas render from the map by TeX and display together", () => {
    const formulas = new Map([[formulaKey("x", false), { svg: "<svg>i</svg>", width: 1, height: 1, verticalAlign: -2.5 }]]);
    const html = render("$x$ and $y$\n\n$$x$$\n", {}, formulas).map((b) => b.html);
    expect(html[0]).toContain('<span class="math-inline" style="vertical-align: -2.5px"><svg>i</svg></span> and ');
    expect(html[0]).toContain('<span class="math-error" role="note">Formula needs review: <code>y</code></span>');
    // The display form of "x" has no entry of its own.
    expect(html[1]).toBe('<span class="math-error" role="note">Formula needs review: <code>x</code></span>');
  });

  test("display formula in its div followed by a line break", () => {
    const formulas = new Map([[formulaKey("a<b", true), { svg: "<svg>d</svg>", width: 1, height: 1, verticalAlign: 0 }]]);
    expect(render("text\n\n$$a<b$$\n", {}, formulas)[1]).toEqual({
      line: 2,
      html: '<div class="math-display"><svg>d</svg></div>\n',
    });
  });
});

test("an image description keeps escaped characters and code", () => {
  const html = render("![a \\] b `c`](x.png)")[0]!.html;
  expect(html).toContain("[Image unavailable: a ] b c — check");
});

describe("re-rendering after an edit", () => {
  const sections = (count: number) =>
    Array.from({ length: count }, (_, n) =>
      [
        `## Notes`, "", `Para ${n} with *em* and $x_${n % 5}$ and [ref ${n}][r].`, "lazy line", "",
        `- item ${n}`, "", "  continued", `- item`, "", "> quote", "lazy", "", "```", `code ${n}`, "", "```", "",
        `| a | b |`, `| --- | --- |`, `| ${n} | c |`, "", `    indented ${n}`, "", `# Source page ${n % 3}`, "",
        "$$", `y_${n % 4}`, "", "$$", "",
      ].join("\n"),
    ).join("\n") + "\n[r]: https://e.test\n";
  const snippets = ["x", "\n", "\n\n", "- ", "```\n", "$$\n", "# Notes\n", "> ", "    ", "[r]: https://f.test\n", "> [r]: https://g.test\n", "- [r]: x\n", "| x |\n", "1. ", "=\n", "*", "x$$\n"];

  function random(seed: number): () => number {
    return () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
  }

  // Past the formula limit, an edit that drops a formula lets one further down be converted.
  const manyFormulas = (count: number) =>
    Array.from({ length: count }, (_, n) => (n % 10 === 0 ? `## Part ${n % 3}\n\n` : "") + `Step ${n}: $z_{${n}}$ then $w$.\n\n`).join("");
  const formulaSnippets = ["$", "$q$ ", "$z_{1}$", "## Part 1\n\n", "\n\n", "x"];
  // Converted formulas as the worker gets them: some refused.
  const convert = (renderer: PreviewRenderer, parsed: ReturnType<PreviewRenderer["parse"]>) =>
    new Map(
      renderer
        .formulaPairs(parsed)
        .filter(([tex]) => !tex.includes("7"))
        .map(([tex, display]) => [formulaKey(tex, display), { svg: `<svg>${tex}</svg>`, width: 1, height: 1, verticalAlign: 0 }]),
    );

  test.each([
    ["mixed blocks", sections(40), snippets],
    ["past the formula limit", manyFormulas(150), formulaSnippets],
  ])("random edits render the same blocks as a fresh parse of the whole text: %s", (_name, start, inserts) => {
    const incremental = new PreviewRenderer();
    const images = Object.create(null);
    const next = random(3);
    let text = start;
    let parsed = incremental.parse(text);
    incremental.render(parsed, convert(incremental, parsed), images);
    for (let round = 0; round < 150; round++) {
      const from = Math.floor(next() * text.length);
      const to = next() < 0.3 ? Math.min(text.length, from + Math.floor(next() * 30)) : from;
      const insert = next() < 0.8 ? inserts[Math.floor(next() * inserts.length)]! : "";
      const before = text;
      text = text.slice(0, from) + insert + text.slice(to);
      const fresh = new PreviewRenderer();
      const freshParse = fresh.parse(text);
      // Every other round the parser is told the edit, which may be wider than the difference.
      parsed = incremental.parse(text, round % 2 === 1 ? { before, change: { from, to, insert } } : undefined);
      expect(incremental.render(parsed, convert(incremental, parsed), images), `round ${round}`)
        .toEqual(fresh.render(freshParse, convert(fresh, freshParse), images));
    }
  }, 120_000);

  test("a line typed far below an unclosed opener closes it, as in a fresh parse", () => {
    const incremental = new PreviewRenderer();
    const paragraphs = Array.from({ length: 12 }, (_, n) => `Paragraph ${n}.`).join("\n\n");
    const start = `$$ a\n\n${paragraphs}\n`;
    incremental.render(incremental.parse(start), new Map(), Object.create(null));
    const text = `${start}\nb$$\n`;
    const fresh = new PreviewRenderer();
    const blocks = incremental.render(incremental.parse(text), new Map(), Object.create(null));
    expect(blocks).toEqual(fresh.render(fresh.parse(text), new Map(), Object.create(null)));
    expect(blocks[0]!.html).toContain("Formula needs review");
  });

  describe("a reference definition inside a container resolves links elsewhere, as in a fresh parse", () => {
    const far = Array.from({ length: 12 }, (_, n) => `Paragraph ${n}.`).join("\n\n");
    // What stands at "DEF", in turn: added, its address changed, its colon deleted and typed again,
    // its label changed, removed.
    const steps = (definition: string) => [
      "plain",
      definition,
      definition.replace("e.test", "f.test"),
      definition.replace("]:", "]"),
      definition,
      definition.replace("[a", "[b"),
      "plain",
    ];
    test.each([
      ["a quote", "> DEF", "[a]: https://e.test/"],
      ["a quote without a space", ">DEF", "[a]: https://e.test/"],
      ["a bullet item", "- DEF", "[a]: https://e.test/"],
      ["an ordered item", "12) DEF", "[a]: https://e.test/"],
      ["a later paragraph of an item", "- item\n\n  DEF", "[a]: https://e.test/"],
      ["a list in a quote", "> 1. DEF", "[a]: https://e.test/"],
      ["a quote in a list", "* > DEF", "[a]: https://e.test/"],
      ["a nested list, tab-indented", "- one\n\t+ DEF", "[a]: https://e.test/"],
      ["a label running onto the next line", "> DEF", "[a\n> ]: https://e.test/"],
    ])("%s", (_name, block, definition) => {
      const texts = steps(definition).map((at) => `Link [x][a] and [y][b].\n\n${far}\n\n${block.replace("DEF", at)}\n`);
      const incremental = new PreviewRenderer();
      incremental.render(incremental.parse(texts[0]!), new Map(), Object.create(null));
      texts.slice(1).forEach((text, step) => {
        const fresh = new PreviewRenderer();
        expect(incremental.render(incremental.parse(text), new Map(), Object.create(null)), `step ${step + 1}`)
          .toEqual(fresh.render(fresh.parse(text), new Map(), Object.create(null)));
      });
      // The definition took effect in the fresh parse, so the comparison saw it.
      const fresh = new PreviewRenderer();
      expect(fresh.render(fresh.parse(texts[1]!), new Map(), Object.create(null))[0]!.html).toContain('href="https://e.test/"');
    });
  });

  test("typing beside lines that open with a link or a task box parses only the edited block", () => {
    const items = ["- [ ] task", "* [`x`][] and [y](https://e.test)", "> [quoted](https://e.test)", "[z][]: not a label's end"];
    const text = Array.from({ length: 30 }, (_, n) => `${items[n % items.length]} ${n}\n\nPara ${n}.`).join("\n\n") + "\n";
    const local = new PreviewRenderer();
    const first = local.parse(text);
    const at = text.indexOf("Para 15.") + 4;
    const second = local.parse(text.slice(0, at) + "x" + text.slice(at));
    const kept = second.blocks.filter((block) => first.blocks.some((old) => old.tokens === block.tokens));
    expect(kept.length).toBe(second.blocks.length - 1);
  });

  test("an edit inside one paragraph renders that block again and keeps the others", () => {
    const text = sections(30);
    const first = renderer.parse(text);
    renderer.render(first, new Map(), Object.create(null));
    const at = text.indexOf("Para 15 with") + 4;
    const second = renderer.parse(text.slice(0, at) + "x" + text.slice(at));
    renderer.render(second, new Map(), Object.create(null));
    const kept = second.blocks.filter((block) => first.blocks.some((old) => old.tokens === block.tokens));
    expect(kept.length).toBe(second.blocks.length - 1);
  });
});
