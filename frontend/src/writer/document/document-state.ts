// The Writer document as the page holds it: the one editor, the baseline it is compared
// with, and the dirty flag that follows from both. The baseline is the editor's document
// object as last loaded or saved, so an unchanged object means an unchanged text at once.
import type { Text } from "@codemirror/state";
import { pageState } from "../../page/page-state";
import type { MarkdownEditor } from "../editor";
import { sameText } from "./same-text";

/** What the preview does for a document load. */
export interface PreviewSide {
  /** Forgets the old document: revision, scroll memory, outline, preview and count. */
  reset(): void;
  /** Asks for a render of the current text. */
  schedule(): void;
}

let editor: MarkdownEditor | undefined;
let baseline: Text | undefined;
let preview: PreviewSide = { reset() {}, schedule() {} };

/** Called once, right after the editor is made; the first document becomes the baseline. */
export function attachEditor(made: MarkdownEditor): void {
  editor = made;
  baseline = made.view.state.doc;
}

/** The preview's part of every load. */
export function connectPreview(previewSide: PreviewSide): void {
  preview = previewSide;
}

export function writerEditor(): MarkdownEditor {
  if (!editor) throw new Error("The editor is not ready.");
  return editor;
}

export function previewSide(): PreviewSide {
  return preview;
}

export function editorDocument(): Text {
  return writerEditor().view.state.doc;
}

export function editorText(): string {
  return editorDocument().toString();
}

export function composing(): boolean {
  return editor?.view.composing ?? false;
}

export function setBaseline(doc: Text): void {
  baseline = doc;
}

/** Content test: the editor's text differs from the baseline's. */
export function differsFromBaseline(): boolean {
  const doc = editorDocument();
  return !baseline || !sameText(doc, baseline);
}

/** After a user change: a new document object is dirty at once. */
export function noteUserChange(): void {
  if (editorDocument() !== baseline) pageState.dirty = true;
}

/** Sets the dirty flag by content and answers it. */
export function retestDirty(): boolean {
  pageState.dirty = differsFromBaseline();
  return pageState.dirty;
}

/** The 1-based line and column (UTF-16 units plus one) of the main caret. */
export function caretPosition(): { line: number; column: number } {
  const state = writerEditor().view.state;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  return { line: line.number, column: head - line.from + 1 };
}
