import { describe, expect, test } from "vitest";
import { markdown } from "@codemirror/lang-markdown";
import { Parser, TreeFragment, type Input, type PartialParse, type Tree } from "@lezer/common";
import type { MarkdownParser } from "@lezer/markdown";
import { SplicedMarkdownParser } from "../../../../src/writer/editor/spliced-markdown-parse";

const markdownParser = markdown().language.parser;

/** Records where each parse it starts begins and ends. */
class RecordingParser extends Parser {
  starts: number[] = [];
  /** How much text after each parse's range is left to the old tree. */
  ends: number[] = [];
  createParse(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): PartialParse {
    this.starts.push(ranges[0]!.from);
    this.ends.push(input.length - ranges.at(-1)!.to);
    return markdownParser.createParse(input, fragments, ranges);
  }
}

/** Every named node (mounted HTML included) as name@from-to: what highlighting, folding and commands see. */
function shape(tree: Tree): string[] {
  const nodes: string[] = [];
  tree.iterate({ enter: (node) => { nodes.push(`${node.name}@${node.from}-${node.to}`); } });
  return nodes;
}

/** The nodes that end by the start of the last top-level block: the part of a stopped parse that is final. */
function settledShape(tree: Tree, upto: number): string[] {
  const nodes: string[] = [];
  tree.iterate({ enter: (node) => { if (node.to <= upto && !node.type.isTop) nodes.push(`${node.name}@${node.from}-${node.to}`); } });
  return nodes;
}

function lastBlockStart(tree: Tree): number {
  const cursor = tree.cursor();
  return cursor.lastChild() ? cursor.from : 0;
}

function run(parse: PartialParse, stopAt?: number): Tree {
  if (stopAt !== undefined) parse.stopAt(stopAt);
  for (;;) {
    const tree = parse.advance();
    if (tree) return tree;
  }
}

function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
}

const blocks = [
  (n: number) => `## Heading ${n}\n\nText with *emphasis*, \`code\`, <span>html</span> and [a link][r${n}].\nA lazy second line.\n`,
  (n: number) => `- item ${n}\n- item\n\n  continued after a blank line\n- [x] task\n`,
  (n: number) => `> quote ${n}\n> - inside\nlazy continuation\n`,
  (n: number) => "```js\nlet x = " + n + ";\n\n- not a list\n```\n",
  (n: number) => `Setext ${n}\n======\n`,
  (n: number) => `    indented code ${n}\n\n    still code\n`,
  (n: number) => `<div>\nhtml block ${n}\n</div>\n`,
  (n: number) => `1. one\n2. two\n   3) nested\n\n[r${n}]: https://example.org/${n}\n`,
];

function corpus(length: number): string {
  let text = "";
  for (let n = 0; text.length < length; n++) text += blocks[n % blocks.length]!(n) + "\n";
  return text;
}

const snippets = ["```", "\n", "\n\n", "- ", "  ", "====", "<div>", "    ", "> ", "x", "*", "1. ", "</div>\n", "~~~\n"];

describe("spliced Markdown parse", () => {
  test("random edits give the same tree as a full parse, and the far ones restart late", () => {
    const recording = new RecordingParser();
    const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
    const next = random(7);
    let text = corpus(150_000);
    let tree = spliced.parse(text);
    let stoppedAt: number | undefined;
    for (let round = 0; round < 80; round++) {
      const from = Math.floor(next() * text.length);
      const to = next() < 0.3 ? Math.min(text.length, from + Math.floor(next() * 40)) : from;
      const insert = next() < 0.8 ? snippets[Math.floor(next() * snippets.length)]! : "";
      const edited = text.slice(0, from) + insert + text.slice(to);
      const fragments = TreeFragment.applyChanges(
        TreeFragment.addTree(tree, [], stoppedAt !== undefined),
        [{ fromA: from, toA: to, fromB: from, toB: from + insert.length }],
      );
      // Now and then the parse stops early, as the editor's does for text below the view.
      stoppedAt = next() < 0.25 ? Math.floor(next() * edited.length) : undefined;
      tree = run(spliced.startParse(edited, fragments), stoppedAt);
      text = edited;
      const full = markdownParser.parse(text);
      if (stoppedAt === undefined) {
        expect(shape(tree), `round ${round}, edit at ${from}`).toEqual(shape(full));
      } else {
        const upto = lastBlockStart(tree);
        expect(settledShape(tree, upto), `round ${round}, stopped at ${stoppedAt}`).toEqual(settledShape(full, upto));
      }
    }
    expect(recording.starts.filter((start) => start > 64 * 1024).length).toBeGreaterThan(15);
    // Most parses end early, where the old tree's blocks are taken over.
    expect(recording.ends.filter((end) => end > 0).length).toBeGreaterThan(30);
  }, 600_000); // about 40 s alone; the limit only catches a hang, as a fully loaded machine can take minutes

  test("a line changed at the start of a block restarts before that block", () => {
    // The edit turns "- b" into "  b", which then continues the list above.
    const head = corpus(100_000);
    const text = head + "- a\n\n- b\n\nafter\n";
    const recording = new RecordingParser();
    const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
    const tree = spliced.parse(text);
    const at = text.length - "- b\n\nafter\n".length;
    const edited = text.slice(0, at) + " " + text.slice(at + 1);
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: at, toA: at + 1, fromB: at, toB: at + 1 }]);
    const result = spliced.parse(edited, fragments);
    expect(shape(result)).toEqual(shape(markdownParser.parse(edited)));
    expect(recording.starts.at(-1)).toBeLessThan(at);
  });

  describe("the old blocks below an edit", () => {
    const tail = "\n\n- item\n\n* star\n\n10. ten\n\nnext paragraph\n\n## Heading\n\n" + corpus(20_000);
    /** Text before the edit point, what the edit inserts there. */
    const cases: [string, string, string][] = [
      ["a letter in a paragraph", "some words", "x"],
      ["an unclosed fence", "para\n\n", "```"],
      ["an unclosed tilde fence inside a list item", "- a\n  ", "~~~"],
      ["an opening fence turned into text", "```\ncode\n\n```", "x"],
      ["an unclosed HTML block", "para\n\n", "<pre>"],
      ["an unclosed comment", "para\n\n", "<!--"],
      ["a list item before the next item", "para\n\n", "- x"],
      ["a list item after a blank line in a list", "- one\n\n", "- x"],
      ["indented text that goes on the list item above the blank line", "- one\n\n", "  x"],
      ["an ordered list before a bullet item", "para\n\n", "1. x"],
      ["a blockquote before the blank line", "para\n\n", "> "],
      ["a setext underline", "para\n", "==="],
      ["indented code", "para\n\n", "    "],
    ];
    test.each(cases)("%s: same tree as a full parse", (_name, before, insert) => {
      const lead = Array.from({ length: 100 }, (_, n) => `lead paragraph ${n}\n\n`).join("");
      const text = lead + before + tail;
      const recording = new RecordingParser();
      const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
      const tree = spliced.parse(text);
      const at = lead.length + before.length;
      const edited = text.slice(0, at) + insert + text.slice(at);
      const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: at, toA: at, fromB: at, toB: at + insert.length }]);
      const result = spliced.parse(edited, fragments);
      expect(shape(result)).toEqual(shape(markdownParser.parse(edited)));
    });

    test("a letter typed in a paragraph parses up to the next block only", () => {
      const text = corpus(200_000);
      const recording = new RecordingParser();
      const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
      let tree = spliced.parse(text);
      let edited = text;
      // How many characters past each edit its parse read before handing over to the old tree.
      const charactersPastEdit: number[] = [];
      for (const at of [1_000, 100_000, 150_000, 150_001]) {
        const from = edited.indexOf("Text with", at) + 4;
        const next = edited.slice(0, from) + "y" + edited.slice(from);
        const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: from, toA: from, fromB: from, toB: from + 1 }]);
        tree = spliced.parse(next, fragments);
        edited = next;
        charactersPastEdit.push(next.length - recording.ends.at(-1)! - from);
        expect(shape(tree)).toEqual(shape(markdownParser.parse(edited)));
      }
      // The corpus's blocks are shorter than this, so reading further means the parse did not stop at the next block.
      charactersPastEdit.forEach((count) => expect(count).toBeLessThan(200));
    });
  });

  test("edits near the start parse as usual", () => {
    const recording = new RecordingParser();
    const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
    const text = corpus(200_000);
    const tree = spliced.parse(text);
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: 10, toA: 10, fromB: 10, toB: 11 }]);
    spliced.parse(text.slice(0, 10) + "x" + text.slice(10), fragments);
    expect(recording.starts).toEqual([0, 0]);
  });

  describe("long blocks", () => {
    const lines = (count: number, line: (n: number) => string) => Array.from({ length: count }, (_, n) => line(n)).join("\n");
    const longBlocks = {
      "a paragraph of 70,000 lines": "# Log\n\n" + lines(70_000, (n) => (n % 50 ? `l${n} w` : `l${n} *e* \`c\``)) + "\n\nafter\n",
      "a huge fence": "intro\n\n```text\n" + lines(20_000, (n) => `  code ${n} *not* emphasis`) + "\n```\n\nafter\n",
      "a long list": lines(6_000, (n) => `- item ${n} with \`code\`\n  and a second line`) + "\n\nafter\n",
      "a big table": "| a | b |\n| --- | --- |\n" + lines(8_000, (n) => `| cell ${n} | *${n}* |`) + "\n",
    };
    /** Edits relative to a place in the middle of the block: where, how much to delete, what to insert. */
    const plainEdits: [number, number, string][] = [[0, 0, "x"], [3, 0, "word "], [1, 2, ""], [2, 0, "y"], [0, 4, "mended"]];
    const syntaxEdits: [number, number, string][] = [
      [0, 0, "*"], [0, 0, "`"], [0, 0, "\n"], [0, 0, "\n\n"], [0, 0, "\n- "], [0, 0, "\n```\n"], [0, 1, ""], [0, 0, "  \n"], [0, 0, "<b>"],
    ];

    /** Applies `edits` one after another near `at`, each time comparing with a full parse; answers the inner parses started. */
    function editAndCompare(text: string, at: number, edits: [number, number, string][]): number {
      const recording = new RecordingParser();
      const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
      let tree = spliced.parse(text);
      for (const [offset, remove, insert] of edits) {
        const from = text.indexOf(" ", at + offset) + 1;
        const edited = text.slice(0, from) + insert + text.slice(from + remove);
        const fragments = TreeFragment.applyChanges(
          TreeFragment.addTree(tree), [{ fromA: from, toA: from + remove, fromB: from, toB: from + insert.length }],
        );
        tree = spliced.parse(edited, fragments);
        text = edited;
        expect(shape(tree), `${JSON.stringify(insert)} at ${from}`).toEqual(shape(markdownParser.parse(text)));
      }
      return recording.starts.length - 1;
    }

    test.each(Object.entries(longBlocks))("%s: plain edits shift the old tree and match a full parse", (_, text) => {
      expect(editAndCompare(text, text.length >> 1, plainEdits)).toBe(0);
    }, 240_000);

    test.each(Object.entries(longBlocks))("%s: edits that change syntax are parsed and match a full parse", (_, text) => {
      editAndCompare(text, text.length >> 1, syntaxEdits);
    }, 240_000);

    test("random edits inside long blocks match a full parse", () => {
      const next = random(11);
      const pieces = ["x", "word ", " ", "  ", "\n", "\nnext ", "*", "`", "&amp", ";", "- ", "1. ", "[", "]", "\"", "  \nx"];
      const texts = [
        lines(2_500, (n) => (n % 7 ? `plain ${n} words &am here` : `mark *${n}* and \`c ${n}\` [l](u "t")`)),
        "```\n" + lines(2_000, (n) => `code ${n}`) + "\n```\n",
        lines(1_500, (n) => `- item ${n} *e*\n  more ${n}`),
      ];
      for (const text of texts) {
        const edits = Array.from({ length: 25 }, (): [number, number, string] =>
          [Math.floor(next() * 2000) - 1000, next() < 0.3 ? Math.floor(next() * 6) : 0, pieces[Math.floor(next() * pieces.length)]!]);
        editAndCompare(text, text.length >> 1, edits);
      }
    }, 240_000);

    /** Edits one after another, each at the place `at` finds in the current text, comparing with a full parse each time; answers the inner parses started. */
    function editsAt(text: string, edits: [at: (text: string) => number, remove: number, insert: string][]): number {
      const recording = new RecordingParser();
      const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
      let tree = spliced.parse(text);
      for (const [at, remove, insert] of edits) {
        const from = at(text);
        const edited = text.slice(0, from) + insert + text.slice(from + remove);
        const fragments = TreeFragment.applyChanges(
          TreeFragment.addTree(tree), [{ fromA: from, toA: from + remove, fromB: from, toB: from + insert.length }],
        );
        tree = spliced.parse(edited, fragments);
        text = edited;
        expect(shape(tree), `${JSON.stringify(insert)} for ${remove} at ${from}`).toEqual(shape(markdownParser.parse(text)));
      }
      return recording.starts.length - 1;
    }
    const paragraphOf = (count: number, line: (n: number) => string) => "start\n\n" + lines(count, line) + "\n\nafter\n";
    const lineStartOf = (needle: string) => (text: string) => text.indexOf(needle);
    const lineEndOf = (needle: string) => (text: string) => text.indexOf("\n", text.indexOf(needle));

    test("Enter and Backspace between the lines of a long paragraph cut it, add blank lines and join it again without a parse", () => {
      const text = paragraphOf(3_000, (n) => `words ${n} and *more* \`code\` words`);
      const at1500 = lineStartOf("words 1500 ");
      const parses = editsAt(text, [
        [at1500, 0, "\n"], [at1500, 0, "\n"], [at1500, 0, "\n"],
        [(t) => at1500(t) - 1, 1, ""], [(t) => at1500(t) - 1, 1, ""], [(t) => at1500(t) - 1, 1, ""],
        [lineEndOf("words 1000 "), 0, "\n"], [lineEndOf("words 1000 "), 1, ""],
        [lineEndOf("words 2000 "), 0, "\n\n"], [(t) => lineEndOf("words 2000 ")(t), 2, " "],
      ]);
      expect(parses).toBe(0);
    });

    test.each([
      ["a cut before an indented line", (n: number) => (n === 1500 ? "    indented" : `words ${n}`), lineStartOf("    indented"), 0, "\n"],
      ["a cut before an ordered-list number", (n: number) => (n === 1500 ? "2) two" : `words ${n}`), lineStartOf("2) two"), 0, "\n"],
      ["a cut before a tag line", (n: number) => (n === 1500 ? "<x-tag>" : `words ${n}`), lineStartOf("<x-tag>"), 0, "\n"],
      ["a cut inside emphasis over two lines", (n: number) => (n === 1500 ? "*open" : n === 1501 ? "close*" : `words ${n}`), lineStartOf("close*"), 0, "\n"],
      ["a cut after a hard break", (n: number) => (n === 1500 ? "broken  " : `words ${n}`), lineStartOf("words 1501"), 0, "\n"],
      ["a join that pairs emphasis across it", (n: number) => (n === 1500 ? "*open\n" : n === 1501 ? "close*" : `words ${n}`), lineStartOf("close*"), 1, ""],
      ["a join that opens a hard break", (n: number) => (n === 1500 ? "broken  \n" : `words ${n}`), lineStartOf("words 1501"), 1, ""],
      ["a join onto a setext underline", (n: number) => (n === 1500 ? "\n===" : `words ${n}`), lineStartOf("==="), 1, ""],
      ["blank lines added after a list", (n: number) => (n === 1500 ? "- item\n" : `words ${n}`), lineStartOf("words 1501"), 0, "\n"],
    ])("%s is parsed and matches a full parse", (_name, line, at, remove, insert) => {
      expect(editsAt(paragraphOf(3_000, line), [[at, remove, insert]])).toBeGreaterThan(0);
    });

    test("random Enter and Backspace near the line breaks of long paragraphs match a full parse", () => {
      const next = random(5);
      const kinds = ["words", "*open", "close*", "broken  ", "  lead", "2) two", "<x-tag>", "`tick", "tock`", "[link", "](u)", "back\\"];
      const text = lines(1_500, (n) => (n % 9 ? `words ${n} *e*` : `${kinds[n % kinds.length]} ${n}`)) + "\n\n" + lines(3_000, (n) => `more ${n}`);
      const edits = Array.from({ length: 60 }, (): [(text: string) => number, number, string] => {
        const line = Math.floor(next() * 4_500);
        const remove = next() < 0.4 ? 1 + Math.floor(next() * 2) : 0;
        const insert = remove > 0 && next() < 0.6 ? "" : ["\n", "\n\n", " ", "  "][Math.floor(next() * 4)]!;
        const atEnd = next() < 0.5;
        return [(t) => {
          let at = 0;
          for (let i = 0; i < line % t.split("\n").length; i++) at = t.indexOf("\n", at) + 1;
          return Math.min(t.length - remove, atEnd ? Math.max(0, t.indexOf("\n", at)) : Math.max(0, at - (remove > 0 ? 1 : 0)));
        }, remove, insert];
      });
      editsAt(text, edits);
    }, 240_000);

    describe("edits among the inline marks of a long paragraph", () => {
      const marked = (n: number) => `words ${n}: a *mark*, \`code\`, snake_case, 2 * 3 and [link](u "t") ok.`;
      const middle = (t: string) => t.indexOf("words 1500:");
      const inLine = (needle: string) => (t: string) => t.indexOf(needle, middle(t));

      test("re-read their own lines, without a parse, while the marks pair within them", () => {
        const text = paragraphOf(3_000, marked);
        const parses = editsAt(text, [
          [inLine("mark*"), 0, "re"], [inLine("code`"), 0, "x"], [inLine("link]"), 4, "text"], [inLine("(u "), 1, "(http://a.b/"],
          [inLine("ok."), 0, "`x` _y_ "], [inLine("ok."), 0, "  \nnew *line* "], [inLine("new *line*"), 0, "\\\n"],
          [(t) => t.indexOf("\n\nafter"), 0, " *end*"], [(t) => t.indexOf("\n\nafter"), 0, "s"],
        ]);
        expect(parses).toBe(0);
      });

      test.each([
        ["a backtick left open", (t: string) => inLine("code`")(t) + 4, 1, ""],
        ["an emphasis mark left open", inLine("a *mark"), 3, ""],
        ["a bracket left open", inLine("](u"), 1, ""],
        ["a tag", inLine("ok."), 0, "<b>"],
        ["a line that starts a list", inLine("ok."), 0, "\n- item"],
      ])("%s is parsed and matches a full parse", (_name, at, remove, insert) => {
        expect(editsAt(paragraphOf(3_000, marked), [[at, remove, insert]])).toBeGreaterThan(0);
      });

      test("an open mark above keeps edits below it parsed, and once it is closed they are re-read again", () => {
        const text = paragraphOf(3_000, (n) => (n === 100 ? "an *open mark" : marked(n)));
        expect(editsAt(text, [[inLine("mark*"), 0, "s"]])).toBeGreaterThan(0);
        expect(editsAt(text, [[(t) => t.indexOf("an *open") + 13, 0, "*"], [inLine("mark*"), 0, "s"]])).toBe(0);
      });

      test("what is known of the marks above an edit goes with the lower half when a blank line cuts the paragraph", () => {
        const text = paragraphOf(3_000, (n) => (n === 2_000 ? "an *open mark" : marked(n)));
        const below = (t: string) => t.indexOf("mark*", t.indexOf("words 2500:"));
        expect(editsAt(text, [[inLine("mark*"), 0, "s"], [lineStartOf("words 1000:"), 0, "\n\n"], [below, 0, "s"]])).toBe(1);
      });

      const marks = ["*", "**", "_", "`", "``", "[", "]", "(", ")", "!", "\\", "x", " ", "  \n", "\n", "&amp;", "<1@x.io>", "\"", "~", "*x*", "`y`", "[a](b)"];
      const kinds = [marked, (n: number) => `poem ${n}, with a break  `, (n: number) => `*a* **b** _c_ \`\`d\`\` ![i](p) ${n}`];
      const mixed = paragraphOf(3_000, (n) => kinds[n % kinds.length]!(n));
      /** A random edit of marks within 1,500 characters of the middle. */
      const markEdit = (next: () => number): [(text: string) => number, number, string] => {
        const offset = Math.floor(next() * 3_000) - 1_500;
        const remove = next() < 0.4 ? 1 + Math.floor(next() * 3) : 0;
        const insert = remove > 0 && next() < 0.5 ? "" : marks[Math.floor(next() * marks.length)]!;
        return [(t) => Math.min(t.length - remove - 20, Math.max(20, (t.length >> 1) + offset)), remove, insert];
      };

      test("random edits of marks, one after another, match a full parse", () => {
        const next = random(23);
        editsAt(mixed, Array.from({ length: 120 }, () => markEdit(next)));
      }, 240_000);

      test("random edits of marks, each in the same text, match a full parse and most are re-read without a parse", () => {
        const next = random(31);
        const recording = new RecordingParser();
        const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
        const tree = spliced.parse(mixed);
        for (let round = 0; round < 150; round++) {
          const [at, remove, insert] = markEdit(next);
          const from = at(mixed);
          const edited = mixed.slice(0, from) + insert + mixed.slice(from + remove);
          const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: from, toA: from + remove, fromB: from, toB: from + insert.length }]);
          expect(shape(spliced.parse(edited, fragments)), `${JSON.stringify(insert)} for ${remove} at ${from}`).toEqual(shape(markdownParser.parse(edited)));
        }
        expect(recording.starts.length - 1).toBeLessThan(75);
      }, 240_000);
    });

    test("typing a new paragraph on an empty line between two long ones parses only the new lines", () => {
      const upper = lines(3_000, (n) => `upper ${n} *e* words`);
      const lower = lines(3_000, (n) => `lower ${n} words`);
      let text = "start\n\n" + upper + "\n\n\n\n" + lower + "\n\nafter\n";
      const at = text.indexOf("\n\n\n\n") + 2;
      const recording = new RecordingParser();
      const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
      let tree = spliced.parse(text);
      // Letters, a word, a mark, a line break inside the new paragraph, then all of it taken back.
      const edits: [number, number, string][] = [[0, 0, "x"], [1, 0, "y"], [2, 0, " word *"], [9, 0, "\nz"], [0, 11, ""]];
      for (const [offset, remove, insert] of edits) {
        const from = at + offset;
        const edited = text.slice(0, from) + insert + text.slice(from + remove);
        const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: from, toA: from + remove, fromB: from, toB: from + insert.length }]);
        tree = spliced.parse(edited, fragments);
        text = edited;
        expect(shape(tree), JSON.stringify(insert)).toEqual(shape(markdownParser.parse(text)));
      }
      expect(recording.starts.slice(1).every((start) => start >= at)).toBe(true);
      expect(recording.ends.slice(1).every((end) => end > lower.length)).toBe(true);
    });

    test.each([
      ["a long paragraph", "start\n\n" + lines(3_000, (n) => `words ${n} and more`)],
      ["a quote nested 17,000 deep", `${">".repeat(17_000)} deep`],
    ])("typing at the very end of %s, with no line break after it, shifts the old tree", (_name, text) => {
      const end = (edited: string) => edited.length;
      const nearEnd = (edited: string) => edited.length - 2;
      expect(editsAt(text, [[end, 0, "z"], [end, 0, " more"], [nearEnd, 2, ""], [nearEnd, 0, "x"]])).toBe(0);
    }, 60_000);

    test("an edit at the end of the long paragraph and one at a line start inside it", () => {
      const text = "start\n\n" + lines(3_000, (n) => `words ${n} and *more* words`) + "\n\nafter\n";
      const end = text.indexOf("\n\nafter");
      for (const [at, insert] of [[end, " tail"], [end, "\n\n"], [text.indexOf("\nwords 1500") + 1, "lead "], [text.indexOf("\nwords 1500") + 1, "1. "]] as const) {
        const recording = new RecordingParser();
        const spliced = new SplicedMarkdownParser(recording, markdownParser as MarkdownParser);
        const tree = spliced.parse(text);
        const edited = text.slice(0, at) + insert + text.slice(at);
        const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: at, toA: at, fromB: at, toB: at + insert.length }]);
        expect(shape(spliced.parse(edited, fragments)), JSON.stringify(insert)).toEqual(shape(markdownParser.parse(edited)));
      }
    }, 60_000);
  });
});
