import { expect, test } from "vitest";
import { markdown } from "@codemirror/lang-markdown";
import { defaultHighlightStyle } from "@codemirror/language";
import { highlightTree } from "@lezer/highlight";
import type { Tree } from "@lezer/common";
import { treeWindow, withoutRepeatedNesting } from "../../../../src/writer/editor/visible-highlighting";

function styles(tree: Tree, from: number, to: number): string[] {
  const out: string[] = [];
  highlightTree(tree, defaultHighlightStyle, (start, end, classes) => { out.push(`${start}-${end} ${classes}`); }, from, to);
  return out;
}

function topLevelOverlapping(tree: Tree, from: number, to: number): number {
  const cursor = tree.cursor();
  let count = 0;
  if (cursor.firstChild()) do { if (cursor.to > from && cursor.from < to) count++; } while (cursor.nextSibling());
  return count;
}

test("a windowed tree highlights every range exactly as the whole tree does", () => {
  const section = (n: number) =>
    `# Title ${n}\n\nSome *emphasis* and **strong** text with \`code\`, <b>html</b> and [a link](https://e.org/${n}).\n`
    + `Lazy line\n\n- item\n  - nested [x]\n\n> quote *inside*\n\n\`\`\`\nfenced ${n}\n\`\`\`\n\n    indented\n\n`;
  let text = "";
  for (let n = 0; text.length < 60_000; n++) text += section(n);
  // Long blocks are windowed inside as well.
  text += Array.from({ length: 1200 }, (_, n) => `line ${n} with *em ${n}* and \`c\``).join("\n") + "\n\n";
  text += Array.from({ length: 600 }, (_, n) => `- item **${n}**\n  more [l](u)`).join("\n") + "\n";
  const tree = markdown().language.parser.parse(text);
  const ranges: [number, number][] = [[0, 200], [0, text.length], [text.length - 300, text.length], [1234, 1240]];
  for (let from = 17; from < text.length; from += 7919) ranges.push([from, Math.min(text.length, from + 2500)]);
  for (const [from, to] of ranges) {
    const window = treeWindow(tree, from, to);
    expect(styles(window, from, to), `${from}-${to}`).toEqual(styles(tree, from, to));
    expect(window.children.length).toBe(topLevelOverlapping(tree, from, to));
  }
}, 60_000);

/** The set of classes at each character of `from`-`to`. */
function classesAt(tree: Tree, from: number, to: number): string[] {
  const out = Array.from({ length: to - from }, () => "");
  highlightTree(tree, defaultHighlightStyle, (start, end, classes) => {
    for (let at = start; at < end; at++) out[at - from] = [...new Set(classes.split(" "))].sort().join(" ");
  }, from, to);
  return out;
}

test("nesting taken out gives each character the classes the whole tree gives it, with no class name repeated", () => {
  const text = `${"> ".repeat(300)}*a* b\n${"> ".repeat(300)}c\n\n${"- ".repeat(200)}**d** [e](f)\n\n> - > 1. > <b>g</b> \`h\`\n\n# i\n`;
  const tree = markdown().language.parser.parse(text);
  const flat = withoutRepeatedNesting(treeWindow(tree, 0, text.length));
  expect(classesAt(flat, 0, text.length)).toEqual(classesAt(tree, 0, text.length));
  highlightTree(flat, defaultHighlightStyle, (_start, _end, classes) => {
    expect(new Set(classes.split(" ")).size).toBe(classes.split(" ").length);
  });
});
