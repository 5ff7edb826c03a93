// The table editor on a real editor, with the Writer tools bar and a recorded error banner.
import { EditorSelection } from "@codemirror/state";
import { createMarkdownEditor } from "../../../../src/writer/editor";
import { setupTableEditor } from "../../../../src/writer/tables/table-editor";

document.body.innerHTML = `<div class="writer-tools"></div><section id="editor"></section>`;

export const errors: string[] = [];
export const editor = createMarkdownEditor(document.getElementById("editor")!, "", () => {}, () => {});
setupTableEditor(editor.view, document.querySelector<HTMLElement>(".writer-tools")!, (failure) =>
  errors.push(failure instanceof Error ? failure.message : String(failure)),
);

export const dialog = () => document.querySelector<HTMLDialogElement>("dialog.table-editor")!;

/** Loads `text` with the caret at the first "^" (removed) and clears the error log. */
export function setText(text: string): void {
  const at = text.indexOf("^");
  editor.load(text.replace("^", ""));
  editor.view.dispatch({ selection: EditorSelection.single(Math.max(at, 0)) });
  errors.length = 0;
}

export function openEditor(): void {
  document.getElementById("writer-table")!.click();
}

export function field(row: number, column: number): HTMLTextAreaElement {
  return dialog().querySelector<HTMLTextAreaElement>(`textarea[aria-label="Row ${row}, column ${column}"]`)!;
}

export function type(row: number, column: number, text: string): void {
  const input = field(row, column);
  input.focus();
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

export function press(name: string): void {
  [...dialog().querySelectorAll("button")].find((b) => b.textContent === name)!.click();
}

export function buttonDisabled(name: string): boolean {
  return [...dialog().querySelectorAll("button")].find((b) => b.textContent === name)!.disabled;
}

/** The grid's cell texts, header first. */
export function grid(): string[][] {
  return [...dialog().querySelectorAll("tr")].map((row) => [...row.querySelectorAll("textarea")].map((i) => i.value));
}

export function text(): string {
  return editor.view.state.doc.toString();
}

export function caret(): number {
  return editor.view.state.selection.main.head;
}
