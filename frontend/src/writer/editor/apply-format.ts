// The eight formatting commands: line prefixes for blocks, markers around the selection for inline kinds.
import { EditorSelection, type EditorState, type TransactionSpec } from "@codemirror/state";
import { isolateHistory } from "@codemirror/commands";
import type { EditorView } from "@codemirror/view";
import { inlineMarkers, linePrefixes, type FormatKind, type InlineMarkers } from "./format-kinds";
import { mayEditText } from "./edit-guard";

type LineKind = keyof typeof linePrefixes;
type InlineKind = keyof typeof inlineMarkers;

const headingMarks = /^#{1,6}[ \t]+/;

function isLineKind(kind: FormatKind): kind is LineKind {
  return kind in linePrefixes;
}

function prefixLines(state: EditorState, kind: LineKind): TransactionSpec {
  const { from, to, empty } = state.selection.main;
  const first = state.doc.lineAt(from);
  let last = state.doc.lineAt(to);
  if (!empty && to === last.from && last.number > first.number) last = state.doc.line(last.number - 1);
  const prefix = linePrefixes[kind];
  const lines = state.sliceDoc(first.from, last.to).split("\n");
  const rewritten = lines.every((line) => line.startsWith(prefix))
    ? lines.map((line) => line.slice(prefix.length))
    : lines.map((line) => prefix + (kind === "heading" ? line.replace(headingMarks, "") : line));
  const block = rewritten.join("\n");
  return {
    changes: { from: first.from, to: last.to, insert: block },
    selection: EditorSelection.single(first.from, first.from + block.length),
  };
}

function longestBacktickRun(text: string): number {
  return Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
}

/** Code markers grow past any backtick run inside the selection, padded when the selection touches a backtick. */
function markersFor(kind: InlineKind, selected: string): InlineMarkers {
  const markers = inlineMarkers[kind];
  if (kind !== "code" || !selected.includes("`")) return markers;
  const run = "`".repeat(longestBacktickRun(selected) + 1);
  const pad = selected.startsWith("`") || selected.endsWith("`") ? " " : "";
  return { ...markers, open: run + pad, close: pad + run };
}

function wrapSelection(state: EditorState, kind: InlineKind): TransactionSpec {
  const { from, to, empty } = state.selection.main;
  const selected = state.sliceDoc(from, to);
  const { open, close, placeholder } = markersFor(kind, selected);
  const openFrom = from - open.length;
  const closeTo = to + close.length;
  if (!empty && kind !== "link" && openFrom >= 0 && closeTo <= state.doc.length
      && state.sliceDoc(openFrom, from) === open && state.sliceDoc(to, closeTo) === close) {
    return {
      changes: [{ from: openFrom, to: from }, { from: to, to: closeTo }],
      selection: EditorSelection.single(openFrom, openFrom + selected.length),
    };
  }
  const text = empty ? placeholder : selected;
  const textFrom = from + open.length;
  const textTo = textFrom + text.length;
  const selection = kind === "link"
    ? EditorSelection.single(textTo + 2, textTo + 2 + "https://".length)
    : EditorSelection.single(textFrom, textTo);
  return { changes: { from, to, insert: open + text + close }, selection };
}

/** Applies one format kind to the main selection as its own undo step; false when the text may not be changed now. */
export function applyFormat(view: EditorView, kind: FormatKind): boolean {
  if (!mayEditText(view)) return false;
  const spec = isLineKind(kind) ? prefixLines(view.state, kind) : wrapSelection(view.state, kind);
  view.dispatch({
    ...spec,
    annotations: isolateHistory.of("full"),
    userEvent: "input.format",
    scrollIntoView: true,
  });
  view.focus();
  return true;
}
