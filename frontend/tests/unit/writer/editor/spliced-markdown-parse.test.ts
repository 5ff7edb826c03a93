import { describe, expect, test } from "vitest";
import { markdown } from "@codemirror/lang-markdown";
import { Parser, TreeFragment, type Input, type PartialParse, type Tree } from "@lezer/common";
import { SplicedMarkdownParser } from "../../../../src/writer/editor/spliced-markdown-parse";

const markdownParser = markdown().language.parser;

/** Records where each parse it starts begins. */
class RecordingParser extends Parser {
  starts: number[] = [];
  createParse(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): PartialParse {
    this.starts.push(ranges[0]!.from);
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
    const spliced = new SplicedMarkdownParser(recording);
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
  }, 60_000);

  test("a line changed at the start of a block restarts before that block", () => {
    // The edit turns "- b" into "  b", which then continues the list above.
    const head = corpus(100_000);
    const text = head + "- a\n\n- b\n\nafter\n";
    const recording = new RecordingParser();
    const spliced = new SplicedMarkdownParser(recording);
    const tree = spliced.parse(text);
    const at = text.length - "- b\n\nafter\n".length;
    const edited = text.slice(0, at) + " " + text.slice(at + 1);
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: at, toA: at + 1, fromB: at, toB: at + 1 }]);
    const result = spliced.parse(edited, fragments);
    expect(shape(result)).toEqual(shape(markdownParser.parse(edited)));
    expect(recording.starts.at(-1)).toBeLessThan(at);
  });

  test("edits near the start parse as usual", () => {
    const recording = new RecordingParser();
    const spliced = new SplicedMarkdownParser(recording);
    const text = corpus(200_000);
    const tree = spliced.parse(text);
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [{ fromA: 10, toA: 10, fromB: 10, toB: 11 }]);
    spliced.parse(text.slice(0, 10) + "x" + text.slice(10), fragments);
    expect(recording.starts).toEqual([0, 0]);
  });
});
