// The fold gutter: a marker before each line that can be folded or is folded; a click folds or unfolds.
//
// The library's fold gutter asks every line of the viewport again after each keystroke, and each
// question looks the line up in the syntax tree. Here the markers are kept, moved with the edits, and
// asked again only for the lines where the tree changed (see tree-difference) and the lines that come
// into view. It looks and behaves as the library's.
import { codeFolding, foldable, foldedRanges, foldEffect, language, syntaxTree, unfoldEffect } from "@codemirror/language";
import { RangeSet, type EditorState, type Extension, type Range } from "@codemirror/state";
import { gutter, GutterMarker, ViewPlugin, type BlockInfo, type EditorView, type ViewUpdate } from "@codemirror/view";
import { nodesAround, treeDifference } from "./tree-difference";

class FoldMarker extends GutterMarker {
  constructor(readonly open: boolean) {
    super();
  }

  override eq(other: FoldMarker): boolean {
    return this.open === other.open;
  }

  override toDOM(view: EditorView): Node {
    const span = document.createElement("span");
    span.textContent = this.open ? "⌄" : "›";
    span.title = view.state.phrase(this.open ? "Fold line" : "Unfold line");
    return span;
  }
}

const canFold = new FoldMarker(true);
const canUnfold = new FoldMarker(false);

/** The folded range that starts first in `from`-`to`, or null. */
function foldIn(state: EditorState, from: number, to: number): { from: number; to: number } | null {
  let found: { from: number; to: number } | null = null;
  foldedRanges(state).between(from, to, (start, end) => {
    if (!found || found.from > start) found = { from: start, to: end };
  });
  return found;
}

function markerFor(state: EditorState, line: BlockInfo): FoldMarker | null {
  return foldIn(state, line.from, line.to) ? canUnfold : foldable(state, line.from, line.to) ? canFold : null;
}

/** How near the end of a tree that stops short of the text the library takes a node to be unfinished. */
const unfinishedMargin = 50;

/**
 * When the tree of `state` stops short of its text, notes (through `map`, as from-to pairs) the lines
 * whose answers depend on how far it reaches: those near and past its end, and those of the nodes there.
 */
function treeEnd(state: EditorState, map: (pos: number) => number, end: number, stale: number[]): void {
  const tree = syntaxTree(state);
  if (tree.length >= state.doc.length) return;
  const near = Math.max(0, tree.length - unfinishedMargin - 1);
  const starts: number[] = [];
  nodesAround(tree, near, starts);
  for (const start of starts) stale.push(map(start), map(start));
  stale.push(map(near), end);
}

/** Anything but the edits' moving the folds changed them. */
function foldsChanged(update: ViewUpdate): boolean {
  const before = foldedRanges(update.startState);
  const after = foldedRanges(update.state);
  return before !== after && !RangeSet.eq([before.map(update.changes)], [after]);
}

/** Sorted, merged stretches from flat from-to pairs. */
function merged(pairs: number[]): [number, number][] {
  const stretches: [number, number][] = [];
  for (let i = 0; i < pairs.length; i += 2) stretches.push([pairs[i]!, pairs[i + 1]!]);
  stretches.sort((a, b) => a[0] - b[0]);
  const out: [number, number][] = [];
  for (const [from, to] of stretches) {
    const last = out.at(-1);
    if (last && from <= last[1] + 1) last[1] = Math.max(last[1], to);
    else out.push([from, to]);
  }
  return out;
}

const foldMarkers = ViewPlugin.fromClass(class {
  markers: RangeSet<FoldMarker> = RangeSet.empty;
  /** The stretch of the text whose lines the markers answer for. */
  covered = { from: 0, to: -1 };

  constructor(view: EditorView) {
    this.rebuild(view);
  }

  update(update: ViewUpdate): void {
    const { startState, state } = update;
    const treeChanged = syntaxTree(startState) !== syntaxTree(state);
    if (!update.docChanged && !update.viewportChanged && !treeChanged && foldedRanges(startState) === foldedRanges(state)) return;
    const covered = { from: update.changes.mapPos(this.covered.from, 1), to: update.changes.mapPos(this.covered.to, -1) };
    if (startState.facet(language) !== state.facet(language) || foldsChanged(update) || covered.from > covered.to) {
      this.rebuild(update.view);
      return;
    }
    const stale: number[] = [];
    update.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => stale.push(fromB, toB));
    treeEnd(startState, (pos) => update.changes.mapPos(pos), state.doc.length, stale);
    treeEnd(state, (pos) => pos, state.doc.length, stale);
    if (treeChanged) {
      const difference = treeDifference(syntaxTree(startState), syntaxTree(state), update.changes);
      if (difference) {
        stale.push(difference.from, difference.to);
        for (const start of difference.starts) stale.push(start, start);
      }
    }
    const { viewport } = update.view;
    if (viewport.from < covered.from) stale.push(viewport.from, covered.from);
    if (viewport.to > covered.to) stale.push(covered.to, viewport.to);
    this.refresh(update.view, stale, this.markers.map(update.changes));
  }

  rebuild(view: EditorView): void {
    this.refresh(view, [view.viewport.from, view.viewport.to], RangeSet.empty);
  }

  /** Asks the viewport's lines that touch the `stale` stretches (from-to pairs) again and keeps the other markers. */
  refresh(view: EditorView, stale: number[], kept: RangeSet<FoldMarker>): void {
    const { from, to } = view.viewport;
    const touched: number[] = [];
    for (const [start, end] of merged(stale)) {
      if (end >= from && start <= to) touched.push(view.lineBlockAt(Math.max(start, from)).from, view.lineBlockAt(Math.min(end, to)).to);
    }
    const lines = merged(touched);
    const add: Range<FoldMarker>[] = [];
    for (const [start, end] of lines) {
      for (let pos = start; pos <= end;) {
        const line = view.lineBlockAt(pos);
        const marker = markerFor(view.state, line);
        if (marker) add.push(marker.range(line.from));
        pos = line.to + 1;
      }
    }
    const asked = (pos: number) => lines.some(([start, end]) => pos >= start && pos <= end);
    this.markers = kept.update({ add, filter: (pos) => pos >= from && pos <= to && !asked(pos) });
    this.covered = { from, to };
  }
});

/** The fold gutter with the library's markers, titles and click behaviour. */
export function foldGutter(): Extension {
  return [
    foldMarkers,
    gutter({
      class: "cm-foldGutter",
      markers: (view) => view.plugin(foldMarkers)?.markers ?? RangeSet.empty,
      initialSpacer: () => canUnfold,
      domEventHandlers: {
        click(view, line) {
          const folded = foldIn(view.state, line.from, line.to);
          if (folded) {
            view.dispatch({ effects: unfoldEffect.of(folded) });
            return true;
          }
          const range = foldable(view.state, line.from, line.to);
          if (!range) return false;
          view.dispatch({ effects: foldEffect.of(range) });
          return true;
        },
      },
    }),
    codeFolding(),
  ];
}
