// Loaded inside the test page: one editor, its callback log, and helpers that show the selection in the text.
import { EditorSelection } from "@codemirror/state";
import { undo } from "@codemirror/commands";
import { createMarkdownEditor } from "../../../../src/writer/editor/markdown-editor";

export { applyFormat } from "../../../../src/writer/editor/apply-format";
export { setupFormatToolbar } from "../../../../src/writer/editor/format-toolbar";
export { setupHistoryButtons } from "../../../../src/writer/editor/history-buttons";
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
