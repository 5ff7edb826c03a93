// The Writer's source editor: CodeMirror with the Markdown language and the program's own editing rules.
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, indentOnInput } from "@codemirror/language";
import { openSearchPanel, search, searchKeymap } from "@codemirror/search";
import { Compartment, EditorSelection, EditorState, type Extension } from "@codemirror/state";
import {
  drawSelection, dropCursor, EditorView, highlightActiveLine, keymap, lineNumbers, panels, rectangularSelection,
} from "@codemirror/view";
import { enterRule } from "./enter-rule";
import { createFindPanel } from "./find-panel";
import { foldGutter } from "./fold-gutter";
import { wrappingUnlessLongLine } from "./long-line-wrapping";
import { formatKeymap } from "./format-toolbar";
import { markdownLanguageSupport } from "./markdown-language";
import { pasteRules } from "./paste-rules";
import { typingAtCaret } from "./typing-at-caret";
import { visibleHighlighting } from "./visible-highlighting";
import { writerHighlightStyle } from "./highlight-style";

export interface MarkdownEditor {
  view: EditorView;
  /** Replaces the whole state: empty history, caret at the start, editable; runs no callback. */
  load(text: string): void;
  /** Opens the search panel, or focuses it when it is open. */
  find(): void;
  /** Makes the editor read-only (true) or writable again (false), keeping the undo history. */
  freeze(frozen: boolean): void;
  /** Puts the caret at the start of `line` (clamped to the document), scrolls it to the top and focuses. */
  jump(line: number): void;
}

/** Called after every change of the document. */
export type ChangeCallback = () => void;
/** Called after every change of the document or the selection, with the 1-based line and UTF-16 column of the caret. */
export type CaretCallback = (line: number, column: number) => void;

function editability(frozen: boolean): Extension {
  return [EditorView.editable.of(!frozen), EditorState.readOnly.of(frozen)];
}

function callbacks(onChange: ChangeCallback, onCaret: CaretCallback): Extension {
  return EditorView.updateListener.of((update) => {
    if (update.docChanged) onChange();
    if (update.docChanged || update.selectionSet) {
      const head = update.state.selection.main.head;
      const line = update.state.doc.lineAt(head);
      onCaret(line.number, head - line.from + 1);
    }
  });
}

export interface EditorPlaces {
  /** Where the Find bar goes; inside the editor, above its text, when not given. */
  findBar?: HTMLElement;
}

/** Builds the editor inside `parent` holding `text`. */
export function createMarkdownEditor(
  parent: HTMLElement, text: string, onChange: ChangeCallback, onCaret: CaretCallback, places: EditorPlaces = {},
): MarkdownEditor {
  const editable = new Compartment();
  const extensions = (): Extension[] => [
    lineNumbers(),
    foldGutter(),
    history(),
    drawSelection(),
    dropCursor(),
    rectangularSelection(),
    EditorState.allowMultipleSelections.of(true),
    indentOnInput(),
    bracketMatching(),
    highlightActiveLine(),
    search({ top: true, createPanel: createFindPanel }),
    places.findBar ? panels({ topContainer: places.findBar }) : [],
    markdownLanguageSupport(),
    visibleHighlighting(writerHighlightStyle),
    wrappingUnlessLongLine(),
    editable.of(editability(false)),
    EditorView.contentAttributes.of({ "aria-label": "Markdown source", spellcheck: "false" }),
    enterRule(),
    formatKeymap(),
    keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
    pasteRules(),
    typingAtCaret(),
    callbacks(onChange, onCaret),
  ];
  const stateFor = (doc: string) => EditorState.create({ doc, extensions: extensions() });
  const view = new EditorView({ parent, state: stateFor(text) });

  return {
    view,
    load(doc) {
      view.setState(stateFor(doc));
    },
    find() {
      openSearchPanel(view);
    },
    freeze(frozen) {
      view.dispatch({ effects: editable.reconfigure(editability(frozen)) });
    },
    jump(line) {
      const target = view.state.doc.line(Math.min(Math.max(Math.trunc(line) || 1, 1), view.state.doc.lines));
      view.dispatch({
        selection: EditorSelection.cursor(target.from),
        effects: EditorView.scrollIntoView(target.from, { y: "start" }),
      });
      view.focus();
    },
  };
}
