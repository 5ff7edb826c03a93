// Paste: an address over a selection becomes a link, spreadsheet cells a table, structured HTML Markdown.
import { EditorView } from "@codemirror/view";
import type { Extension } from "@codemirror/state";
import { htmlToMarkdown } from "../../shared/html-to-markdown";
import { tabularToTable } from "../../shared/markdown-tables";
import { linkFromPaste } from "./link-from-paste";
import { mayEditText } from "./edit-guard";

/** The text to insert for a paste of `clipboard` over `selected`, or null to leave the paste to the editor. */
function pastedText(selected: string, clipboard: DataTransfer): string | null {
  const plain = clipboard.getData("text/plain");
  const answer = linkFromPaste(selected, plain)
    ?? tabularToTable(plain)
    ?? htmlToMarkdown(clipboard.getData("text/html"), false)
    ?? plain;
  return answer === "" ? null : answer;
}

/** Returning true makes the editor prevent the browser's own paste. */
function handlePaste(event: ClipboardEvent, view: EditorView): boolean {
  const { state } = view;
  if (!mayEditText(view) || !state.facet(EditorView.editable) || !event.clipboardData) return false;
  if (state.selection.ranges.length !== 1) return false;
  const { from, to } = state.selection.main;
  const text = pastedText(state.sliceDoc(from, to), event.clipboardData);
  if (text === null) return false;
  view.dispatch(state.replaceSelection(text), { userEvent: "input.paste", scrollIntoView: true });
  return true;
}

/** The program's own paste rules; the language support's address rule runs before them. */
export function pasteRules(): Extension {
  return EditorView.domEventHandlers({ paste: handlePaste });
}
