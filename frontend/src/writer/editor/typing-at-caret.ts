// A typed character goes where the caret is.
//
// WebKit can insert a key somewhere other than at its own caret: with the caret at the end of a very
// long line that the editor draws only in part, it put the character at the line's start, before
// the undrawn stretch, and the editor took that for what was typed.
import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

export function typingAtCaret(): Extension {
  return EditorView.domEventHandlers({
    beforeinput(event, view) {
      const text = event.data;
      if (event.inputType !== "insertText" || !text) return false;
      const target = event.getTargetRanges()[0];
      const caret = view.contentDOM.ownerDocument.getSelection();
      if (!target?.collapsed || !caret?.isCollapsed || !caret.anchorNode || !view.contentDOM.contains(caret.anchorNode)) return false;
      if (!view.contentDOM.contains(target.startContainer)) return false;
      const at = view.posAtDOM(caret.anchorNode, caret.anchorOffset);
      if (view.posAtDOM(target.startContainer, target.startOffset) === at) return false;
      event.preventDefault();
      view.dispatch({ changes: { from: at, insert: text }, selection: { anchor: at + text.length }, userEvent: "input.type", scrollIntoView: true });
      return true;
    },
  });
}
