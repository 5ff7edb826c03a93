// Saving the caret of the bound document as it moves, and putting it back when that
// document is opened again.
import { isDesktop } from "../../page/bridge";
import { pageState } from "../../page/page-state";
import { setStatus } from "../../page/status";
import { writerHooks } from "../../page/writer-hooks";
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { caretPosition, writerEditor } from "../document/document-state";
import { readCaret, rememberCaret } from "./caret-memory";

const CARET_SAVE_DELAY_MS = 400;
let pendingSave: ReturnType<typeof setTimeout> | undefined;

export function cancelCaretSave(): void {
  clearTimeout(pendingSave);
  pendingSave = undefined;
}

export function scheduleCaretSave(line: number, column: number, immediately = false): void {
  if (!isDesktop || !pageState.bound || !pageState.documentId) return;
  cancelCaretSave();
  const documentId = pageState.documentId;
  const save = () => {
    pendingSave = undefined;
    if (pageState.documentId === documentId) rememberCaret(documentId, line, column);
  };
  if (immediately) save();
  else pendingSave = setTimeout(save, CARET_SAVE_DELAY_MS);
}

/** Stores where the caret of the bound document is now. */
export function saveCaretNow(): void {
  if (!pageState.bound || !pageState.documentId) return;
  const { line, column } = caretPosition();
  scheduleCaretSave(line, column, true);
}

// Taken once, as the page starts.
const caretLabel = document.getElementById("caret");

/** The editor's caret callback: the footer label and the caret memory. */
export function onCaretMoved(line: number, column: number): void {
  if (caretLabel) caretLabel.textContent = `Ln ${line}, Col ${column}`;
  scheduleCaretSave(line, column);
}

/** At the end of a load: the remembered caret of `documentId`, when it still fits. */
export function restoreCaret(documentId: string): void {
  const remembered = readCaret(documentId);
  if (!remembered || remembered.line > writerEditor().view.state.doc.lines) return;
  requestAnimationFrame(() => {
    if (pageState.documentId !== documentId) return;
    if (pageState.viewMode === "read") writerHooks.setViewMode("split");
    const editor = writerEditor();
    if (remembered.line > editor.view.state.doc.lines) return;
    const line = editor.view.state.doc.line(remembered.line);
    const position = line.from + Math.min(remembered.column - 1, line.length);
    editor.jump(remembered.line);
    editor.view.dispatch({ selection: EditorSelection.cursor(position), effects: EditorView.scrollIntoView(position) });
    setStatus(`Resumed at line ${remembered.line}.`);
  });
}

/** Leaving the page saves the caret at once. */
export function setupCaretResume(): void {
  window.addEventListener("pagehide", saveCaretNow);
}
