// Enter continues lists and quotes, except in code, where it is left to the library's bindings.
import { syntaxTree } from "@codemirror/language";
import { EditorSelection, Prec, type EditorState, type Extension } from "@codemirror/state";
import { keymap, type EditorView } from "@codemirror/view";
import { continueMarkup } from "./continue-markup";
import { mayEditText } from "./edit-guard";

function inCode(state: EditorState, pos: number): boolean {
  const innermost = syntaxTree(state).resolveInner(pos, -1);
  for (let node: typeof innermost | null = innermost; node; node = node.parent) {
    if (node.name.includes("Code")) return true;
  }
  return false;
}

function continueOnEnter(view: EditorView): boolean {
  const { state } = view;
  if (!mayEditText(view) || state.selection.ranges.length !== 1) return false;
  const caret = state.selection.main;
  if (!caret.empty || inCode(state, caret.head)) return false;
  const line = state.doc.lineAt(caret.head);
  const change = continueMarkup(line.text, caret.head - line.from);
  if (!change) return false;
  view.dispatch({
    changes: { from: line.from + change.from, to: line.from + change.to, insert: change.insert },
    selection: EditorSelection.cursor(line.from + change.caret),
    userEvent: "input",
    scrollIntoView: true,
  });
  return true;
}

/** The Enter rule, ahead of every other binding. */
export function enterRule(): Extension {
  return Prec.highest(keymap.of([{ key: "Enter", run: continueOnEnter }]));
}
