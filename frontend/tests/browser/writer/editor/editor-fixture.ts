// Loaded inside the test page: one editor, its callback log, and helpers that show the selection in the text.
import { EditorSelection, EditorState } from "@codemirror/state";
import { undo } from "@codemirror/commands";
import { markdown } from "@codemirror/lang-markdown";
import { ensureSyntaxTree, foldable } from "@codemirror/language";
import { NodeProp, type Tree } from "@lezer/common";
import { createMarkdownEditor } from "../../../../src/writer/editor/markdown-editor";

export { applyFormat } from "../../../../src/writer/editor/apply-format";
export { setupFormatToolbar } from "../../../../src/writer/editor/format-toolbar";
export { setupHistoryButtons } from "../../../../src/writer/editor/history-buttons";
export { loadHtmlTagLanguage } from "../../../../src/writer/editor/markdown-language";
export { warmUpEditing } from "../../../../src/writer/editor/editing-warm-up";
export { undo };

export const calls = { changes: 0, carets: [] as [number, number][] };

const parent = document.createElement("div");
document.body.append(parent);
export const editor = createMarkdownEditor(
  parent, "", () => { calls.changes++; }, (line, column) => { calls.carets.push([line, column]); },
);
export const view = editor.view;

/** Loads `text`, in which «» marks the selection, and clears the callback log. */
export function setMarked(text: string): void {
  const from = text.indexOf("«");
  const to = text.indexOf("»") - 1;
  editor.load(text.replace("«", "").replace("»", ""));
  view.dispatch({ selection: EditorSelection.single(from, to) });
  calls.changes = 0;
  calls.carets = [];
}

/** The document with «» around the main selection. */
export function marked(): string {
  const { from, to } = view.state.selection.main;
  const doc = view.state.doc.toString();
  return doc.slice(0, from) + "«" + doc.slice(from, to) + "»" + doc.slice(to);
}

/** Several cursors at once. */
export function selectCursors(...positions: number[]): void {
  view.dispatch({ selection: EditorSelection.create(positions.map((pos) => EditorSelection.cursor(pos))) });
}

/** Dispatches a paste carrying `data` (type to text) on the editor and tells whether it was prevented. */
export function paste(data: Record<string, string>): boolean {
  const clipboardData = new DataTransfer();
  for (const [type, text] of Object.entries(data)) clipboardData.setData(type, text);
  const event = new ClipboardEvent("paste", { clipboardData, bubbles: true, cancelable: true });
  view.contentDOM.dispatchEvent(event);
  return event.defaultPrevented;
}

/** The library's own Markdown support with its default options, on `doc`, fully parsed. */
function referenceState(doc: string): EditorState {
  const state = EditorState.create({ doc, extensions: markdown() });
  ensureSyntaxTree(state, doc.length, Infinity);
  return state;
}

/** Every node of `tree` at `offset` and of the grammars mounted in it, as name and span. */
function collectNodes(tree: Tree, offset: number, nodes: string[]): string[] {
  tree.iterate({
    enter: (node) => {
      nodes.push(`${node.name} ${offset + node.from}-${offset + node.to}`);
      const mounted = node.tree?.prop(NodeProp.mounted);
      if (mounted) collectNodes(mounted.tree, offset + node.from, nodes);
    },
  });
  return nodes;
}

/** Every node of the whole parse of `state`. */
function nodesOf(state: EditorState): string[] {
  return collectNodes(ensureSyntaxTree(state, state.doc.length, Infinity)!, 0, []);
}

/** The editor's parse of its text and the library's default parse of the same text. */
export function parses(): { editor: string[]; library: string[] } {
  return { editor: nodesOf(view.state), library: nodesOf(referenceState(view.state.doc.toString())) };
}

/** What each line folds in the editor and with the library's default support. */
export function lineFolds(): { editor: string[]; library: string[] } {
  const folds = (state: EditorState) => {
    ensureSyntaxTree(state, state.doc.length, Infinity);
    const found: string[] = [];
    for (let number = 1; number <= state.doc.lines; number++) {
      const line = state.doc.line(number);
      const range = foldable(state, line.from, line.to);
      found.push(range ? `${number}: ${range.from}-${range.to}` : `${number}: -`);
    }
    return found;
  };
  return { editor: folds(view.state), library: folds(referenceState(view.state.doc.toString())) };
}

/** The classes of the highlighting mark around the first shown `fragment`; "" outside any mark. */
export function markClass(fragment: string): string {
  const walker = document.createTreeWalker(view.contentDOM, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent!.includes(fragment)) continue;
    const parent = node.parentElement!;
    return parent.classList.contains("cm-line") ? "" : parent.className;
  }
  return "";
}
