import type { EditorView } from "@codemirror/view";

/** True when the program may change the text itself: the editor is writable and no input-method composition runs. */
export function mayEditText(view: EditorView): boolean {
  return !view.state.readOnly && !view.composing;
}
