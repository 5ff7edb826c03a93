// The Edit table button and its modal editor: the pipe table under the caret, or a new one,
// edited as a grid of fields and written back in one change when the user applies it.
import type { EditorView } from "@codemirror/view";
import "./table-editor.css";
import { errorText } from "../../page/conversion-runtime";
import { findTableAt, writeTable, type LocatedTable } from "../../shared/markdown-tables";
import {
  addColumn, addRow, canAddColumn, canAddRow, canRemoveColumn, canRemoveRow, draftOf, removeColumn, removeRow,
  type TableDraft,
} from "./table-draft";

const INDENTED = "Use Source to edit indented or nested tables. The draft is unchanged.";
const DRAFT_CHANGED = "The draft changed. Reopen the table editor.";
const HELP = "Tab moves between fields. Select a cell before adding or removing a row or column. The first row is the header.";
const ALIGNMENTS: [string, string][] = [["---", "Left"], [":---:", "Center"], ["---:", "Right"]];

interface Opening {
  table: LocatedTable | null;
  doc: EditorView["state"]["doc"];
  selection: { from: number; to: number };
  draft: TableDraft;
  /** Where the focus goes back to when the dialog is cancelled. */
  returnFocus: HTMLElement | null;
}

function make<K extends keyof HTMLElementTagNameMap>(tag: K, text?: string): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  return made;
}

function button(text: string, onClick: () => void, disabled = false): HTMLButtonElement {
  const made = make("button", text);
  made.type = "button";
  made.disabled = disabled;
  made.addEventListener("click", onClick);
  return made;
}

const isIndented = (table: LocatedTable) => table.source.split("\n").some((line) => /^\s/.test(line));

/** The text with every line's block-quote marks taken off, so a quoted table can be found. */
const unquoted = (text: string) => text.replace(/^[ \t]*(?:>[ \t]?)+/gm, "");

/** The table at `line`, or null; one inside a block quote counts as nested. */
function tableAt(text: string, line: number): { table: LocatedTable | null; nested: boolean } {
  const table = findTableAt(text, line);
  if (table) return { table, nested: isIndented(table) };
  const quoted = findTableAt(unquoted(text), line);
  return { table: null, nested: quoted !== null && text.split("\n", line).at(-1)!.trimStart().startsWith(">") };
}

export function setupTableEditor(view: EditorView, bar: HTMLElement, showError: (failure: unknown) => void): void {
  const opener = button("Edit table", () => open());
  opener.id = "writer-table";
  bar.append(opener);

  const dialog = make("dialog");
  dialog.className = "modal table-editor";
  dialog.setAttribute("aria-labelledby", "table-editor-title");
  document.body.append(dialog);

  let opening: Opening | null = null;
  // Applying closes the dialog too; only other closings (Cancel, Escape) hand the focus back.
  let applied = false;

  dialog.addEventListener("close", () => {
    const returnFocus = opening?.returnFocus;
    opening = null;
    dialog.replaceChildren();
    if (!applied) (returnFocus?.isConnected ? returnFocus : view.contentDOM).focus();
    applied = false;
  });

  function open(): void {
    if (view.state.readOnly || dialog.open) return;
    const doc = view.state.doc;
    const main = view.state.selection.main;
    const { table, nested } = tableAt(doc.toString(), doc.lineAt(main.head).number);
    if (nested) return showError(new Error(INDENTED));
    let draft: TableDraft;
    try {
      draft = draftOf(table);
    } catch (failure) {
      return showError(failure);
    }
    const active = document.activeElement;
    opening = {
      table, doc, draft,
      selection: { from: main.from, to: main.to },
      returnFocus: active instanceof HTMLElement && active !== document.body ? active : null,
    };
    render(opening);
    dialog.showModal();
    focusSelected();
  }

  function focusSelected(): void {
    const { row, column } = opening!.draft;
    dialog.querySelector<HTMLTextAreaElement>(`textarea[data-row="${row}"][data-column="${column}"]`)?.focus();
  }

  function change(step: (draft: TableDraft) => void): void {
    if (!opening) return;
    try {
      step(opening.draft);
    } catch (failure) {
      // The banner sits behind the modal dialog: the dialog says it too.
      showError(failure);
      const shown = dialog.querySelector<HTMLElement>(".table-editor-error")!;
      shown.textContent = errorText(failure);
      shown.hidden = false;
      return;
    }
    render(opening);
    focusSelected();
  }

  function render(current: Opening): void {
    const { draft } = current;
    const title = make("h2", current.table ? "Edit Markdown table" : "Insert Markdown table");
    title.id = "table-editor-title";
    const help = make("p", HELP);
    help.className = "dialog-lead";
    const failure = make("p");
    failure.className = "error-banner table-editor-error";
    failure.setAttribute("role", "alert");
    failure.hidden = true;
    const grid = make("div");
    grid.className = "table-editor-grid";
    grid.append(gridTable(draft));
    const actions = make("div");
    actions.className = "dialog-actions";
    const apply = button("Apply table", () => applyTable());
    apply.className = "primary";
    actions.append(
      button("Add row", () => change(addRow), !canAddRow(draft)),
      button("Remove row", () => change(removeRow), !canRemoveRow(draft)),
      button("Add column", () => change(addColumn), !canAddColumn(draft)),
      button("Remove column", () => change(removeColumn), !canRemoveColumn(draft)),
      button("Cancel", () => dialog.close()),
      apply,
    );
    dialog.replaceChildren(title, help, failure, grid, actions);
  }

  function gridTable(draft: TableDraft): HTMLTableElement {
    const table = make("table");
    draft.rows.forEach((cells, r) => {
      const line = make("tr");
      cells.forEach((text, c) => {
        const cell = make(r === 0 ? "th" : "td");
        if (r === draft.row && c === draft.column) cell.classList.add("selected");
        // A text area, so a cell can hold a line break (written back as <br>).
        const field = make("textarea");
        field.rows = 1;
        field.value = text;
        field.dataset.row = String(r);
        field.dataset.column = String(c);
        field.setAttribute("aria-label", `Row ${r + 1}, column ${c + 1}`);
        field.addEventListener("input", () => (cells[c] = field.value));
        field.addEventListener("focus", () => select(table, r, c));
        cell.append(field);
        if (r === 0) cell.append(alignmentSelect(draft, c));
        line.append(cell);
      });
      table.append(line);
    });
    return table;
  }

  function select(table: HTMLTableElement, row: number, column: number): void {
    if (!opening) return;
    opening.draft.row = row;
    opening.draft.column = column;
    table.querySelector(".selected")?.classList.remove("selected");
    table.rows[row]?.cells[column]?.classList.add("selected");
  }

  function alignmentSelect(draft: TableDraft, column: number): HTMLSelectElement {
    const list = make("select");
    list.setAttribute("aria-label", `Column ${column + 1} alignment`);
    for (const [value, label] of ALIGNMENTS) {
      const option = make("option", label);
      option.value = value;
      list.append(option);
    }
    // Another valid delimiter (":----:") shows no option and is written back as it is.
    list.value = draft.align[column]!;
    if (list.value !== draft.align[column]) list.selectedIndex = -1;
    list.addEventListener("change", () => (draft.align[column] = list.value));
    return list;
  }

  function applyTable(): void {
    const current = opening;
    if (!current) return;
    if (view.state.doc !== current.doc || view.state.readOnly) {
      showError(new Error(DRAFT_CHANGED));
      dialog.close();
      return;
    }
    const text = writeTable(current.draft.rows, current.draft.align);
    const range = current.table ?? current.selection;
    const insert = current.table ? text : `\n\n${text}\n\n`;
    view.dispatch({
      changes: { from: range.from, to: range.to, insert },
      selection: { anchor: range.from + insert.length },
      userEvent: "input",
      scrollIntoView: true,
    });
    applied = true;
    dialog.close();
    view.focus();
  }
}
