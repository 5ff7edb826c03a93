// Syntax highlighting whose cost follows the visible text, not the document's size.
//
// The library's highlighter walks the syntax tree from the top for every visible range, stepping over
// each top-level block in front of it one at a time; in a long Markdown document that is every
// paragraph above the view, on every keystroke. Here each range is highlighted in a small tree that
// holds only the top-level blocks overlapping it, found by descending the tree's balanced structure.
//
// The highlighter also gives a node the classes of every node around it, word by word, and walks
// into nested nodes by calling itself: a quote 5,000 deep made class names of 5,000 words for each
// of its 5,000 marks. A node inside one of its own kind adds no class the text does not have
// already, so in the window it is taken out, its children put in its place.
import { type HighlightStyle, syntaxTree } from "@codemirror/language";
import { Prec, RangeSetBuilder, type Extension } from "@codemirror/state";
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from "@codemirror/view";
import { NodeProp, NodeType, Tree, type TreeBuffer } from "@lezer/common";
import { highlightTree } from "@lezer/highlight";

/** Blocks longer than this are windowed too: the highlighter would step through every child before the range. */
const longNode = 4096;

/**
 * A tree of the same type and length as `tree` holding only its top-level blocks that overlap `from`-`to`;
 * a long block that reaches past the range (a paragraph of many lines, a long list) is windowed in turn.
 */
export function treeWindow(tree: Tree, from: number, to: number): Tree {
  const children: (Tree | TreeBuffer)[] = [];
  const positions: number[] = [];
  const collect = (node: Tree, offset: number): void => {
    for (let i = 0; i < node.children.length; i++) {
      const child = node.children[i]!;
      const start = offset + node.positions[i]!;
      if (start >= to) break;
      if (start + child.length <= from) continue;
      if (child instanceof Tree && child.type.isAnonymous) {
        collect(child, start);
      } else {
        const reachesOut = start < from || start + child.length > to;
        const windowed = child instanceof Tree && child.length > longNode && reachesOut;
        children.push(windowed ? treeWindow(child, from - start, to - start) : child);
        positions.push(start);
      }
    }
  };
  collect(tree, 0);
  return new Tree(tree.type, children, positions, tree.length, tree.propValues);
}

/**
 * `tree` with each named node that lies inside a node of its own type taken out, its children put
 * in its place; nodes that hold another language's tree stay. Read without recursion, as such
 * nesting may run thousands deep, and flat, as the highlighter steps through nodes without a name
 * one level at a time. A node taken out hands its children straight to the nearest node kept
 * around it, so none is copied once for each level it climbs.
 */
export function withoutRepeatedNesting(tree: Tree): Tree {
  interface Kept { children: (Tree | TreeBuffer)[]; positions: number[]; changed: boolean }
  /** `at` is the node's start in its parent; `kept` collects its children (its own when the node stays), `offset` is its start there. */
  interface Frame { node: Tree; at: number; index: number; kept: Kept; offset: number; repeat: boolean }
  const open = new Map<NodeType, number>();
  const enter = (node: Tree, parent: Frame | undefined, at: number): Frame => {
    const repeat = parent !== undefined && !node.type.isAnonymous && (open.get(node.type) ?? 0) > 0 && !node.prop(NodeProp.mounted);
    if (!node.type.isAnonymous) open.set(node.type, (open.get(node.type) ?? 0) + 1);
    if (!repeat) return { node, at, index: 0, kept: { children: [], positions: [], changed: false }, offset: 0, repeat };
    parent.kept.changed = true;
    return { node, at, index: 0, kept: parent.kept, offset: parent.offset + at, repeat };
  };
  const stack = [enter(tree, undefined, 0)];
  for (;;) {
    const frame = stack[stack.length - 1]!;
    const child = frame.node.children[frame.index];
    const at = frame.node.positions[frame.index]!;
    frame.index++;
    if (child instanceof Tree) {
      stack.push(enter(child, frame, at));
      continue;
    }
    if (child) {
      frame.kept.children.push(child);
      frame.kept.positions.push(frame.offset + at);
      continue;
    }
    const { node, at: start, kept, repeat } = frame;
    if (!node.type.isAnonymous) open.set(node.type, open.get(node.type)! - 1);
    stack.pop();
    if (repeat) continue;
    const made = kept.changed ? new Tree(node.type, kept.children, kept.positions, node.length, node.propValues) : node;
    const parent = stack[stack.length - 1];
    if (!parent) return made;
    parent.kept.children.push(made);
    parent.kept.positions.push(parent.offset + start);
    parent.kept.changed ||= kept.changed;
  }
}

/** Highlights the visible text with `style`, as the library's highlighter does, in windowed trees. */
export function visibleHighlighting(style: HighlightStyle): Extension {
  const marks = new Map<string, Decoration>();
  const mark = (classes: string): Decoration => {
    let decoration = marks.get(classes);
    if (!decoration) marks.set(classes, (decoration = Decoration.mark({ class: classes })));
    return decoration;
  };

  const highlighter = ViewPlugin.fromClass(class {
    tree: Tree;
    decorations: DecorationSet;
    decoratedTo: number;

    constructor(view: EditorView) {
      this.tree = syntaxTree(view.state);
      this.decorations = this.build(view);
      this.decoratedTo = view.viewport.to;
    }

    update(update: ViewUpdate): void {
      const tree = syntaxTree(update.state);
      const { viewport } = update.view;
      const decoratedTo = update.changes.mapPos(this.decoratedTo, 1);
      if (tree.length < viewport.to && tree.type === this.tree.type && decoratedTo >= viewport.to) {
        // The parse has not reached the view yet: keep the old marks until it has.
        this.decorations = this.decorations.map(update.changes);
        this.decoratedTo = decoratedTo;
      } else if (tree !== this.tree || update.viewportChanged) {
        this.tree = tree;
        this.decorations = this.build(update.view);
        this.decoratedTo = viewport.to;
      }
    }

    build(view: EditorView): DecorationSet {
      if (!this.tree.length) return Decoration.none;
      const builder = new RangeSetBuilder<Decoration>();
      // The highlighter gives each token its own span, even beside one of the same classes: such
      // runs are joined, so 20,000 quote marks in a row are one element of the page, not 20,000.
      let run = { from: 0, to: -1, classes: "" };
      const flush = () => { if (run.to > run.from) builder.add(run.from, run.to, mark(run.classes)); };
      for (const { from, to } of view.visibleRanges) {
        highlightTree(withoutRepeatedNesting(treeWindow(this.tree, from, to)), style, (start, end, classes) => {
          if (start === run.to && classes === run.classes) {
            run.to = end;
            return;
          }
          flush();
          run = { from: start, to: end, classes };
        }, from, to);
      }
      flush();
      return builder.finish();
    }
  }, { decorations: (plugin) => plugin.decorations });

  return [Prec.high(highlighter), style.module ? EditorView.styleModule.of(style.module) : []];
}
