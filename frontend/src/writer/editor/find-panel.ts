// The Find bar: the search library's query and commands behind the program's own labels, with a
// count of the matches. One row (field, count, previous and next, the three options, Replace,
// close); Replace opens a second row with the replacement and its actions.
import {
  closeSearchPanel, findNext, findPrevious, getSearchQuery, replaceAll, replaceNext, SearchQuery, selectMatches, setSearchQuery,
} from "@codemirror/search";
import type { EditorState } from "@codemirror/state";
import { runScopeHandlers, type EditorView, type Panel, type ViewUpdate } from "@codemirror/view";

/** Counting stops here, so a one-letter query in a long text stays quick. */
export const MAX_COUNTED_MATCHES = 1000;
const COUNT_DELAY_MS = 120;

export interface MatchCount {
  total: number;
  /** 1-based position of the match the selection covers, or 0. */
  current: number;
  /** More than MAX_COUNTED_MATCHES matches. */
  more: boolean;
}

export function countMatches(state: EditorState, query: SearchQuery): MatchCount {
  const { from, to } = state.selection.main;
  const cursor = query.getCursor(state);
  let total = 0;
  let current = 0;
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    if (total === MAX_COUNTED_MATCHES) return { total, current, more: true };
    total++;
    if (next.value.from === from && next.value.to === to) current = total;
  }
  return { total, current, more: false };
}

export function matchCountText(query: SearchQuery, count: MatchCount | null): string {
  if (query.search === "") return "";
  if (!query.valid) return "Not a valid pattern";
  if (!count) return "";
  const total = count.more ? `${count.total.toLocaleString()}+` : count.total.toLocaleString();
  if (count.total === 0) return "No matches";
  if (count.current > 0) return `${count.current.toLocaleString()} of ${total}`;
  return count.total === 1 && !count.more ? "1 match" : `${total} matches`;
}

function make<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, attrs: Record<string, string> = {}): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  for (const [name, value] of Object.entries(attrs)) element.setAttribute(name, value);
  return element;
}

function textField(value: string, placeholder: string, label: string, extra: Record<string, string> = {}): HTMLInputElement {
  const field = make("input", "find-field", { type: "text", placeholder, "aria-label": label, autocomplete: "off", spellcheck: "false", ...extra });
  field.value = value;
  return field;
}

function actionButton(text: string, label: string, run: () => void): HTMLButtonElement {
  const button = make("button", "", { type: "button", title: label, "aria-label": label });
  button.textContent = text;
  button.addEventListener("click", run);
  return button;
}

/** A pressed-or-not option button ("Match case"), shown by a short word. */
function optionButton(text: string, label: string, change: () => void): HTMLButtonElement {
  const button = actionButton(text, label, () => {
    button.setAttribute("aria-pressed", String(button.getAttribute("aria-pressed") !== "true"));
    change();
  });
  button.className = "find-option";
  button.setAttribute("aria-pressed", "false");
  return button;
}

const pressed = (button: HTMLButtonElement) => button.getAttribute("aria-pressed") === "true";

class FindPanel implements Panel {
  readonly dom: HTMLElement;
  readonly top = true;
  private query: SearchQuery;
  private readonly field: HTMLInputElement;
  private readonly replaceField: HTMLInputElement;
  private readonly count: HTMLElement;
  private readonly caseOption: HTMLButtonElement;
  private readonly wordOption: HTMLButtonElement;
  private readonly patternOption: HTMLButtonElement;
  private readonly replaceToggle: HTMLButtonElement;
  private readonly replaceRow: HTMLElement;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly view: EditorView) {
    this.query = getSearchQuery(view.state);
    const commit = () => this.commit();
    this.field = textField(this.query.search, "Find in document", "Find", { "main-field": "true" });
    this.field.addEventListener("input", commit);
    this.count = make("span", "find-count", { role: "status", "aria-live": "polite" });
    this.caseOption = optionButton("Case", "Match case", commit);
    this.wordOption = optionButton("Word", "Whole words only", commit);
    this.patternOption = optionButton("Regex", "Regular expression", commit);
    this.replaceField = textField(this.query.replace, "Replace with", "Replace with");
    this.replaceField.addEventListener("input", commit);
    this.replaceRow = make("div", "find-row find-replace", { role: "group", "aria-label": "Replace" });
    this.replaceRow.hidden = true;
    this.replaceRow.append(
      this.replaceField,
      actionButton("Replace", "Replace this match", () => replaceNext(view)),
      actionButton("Replace all", "Replace all matches", () => replaceAll(view)),
      actionButton("Select all", "Select all matches", () => selectMatches(view)),
    );
    this.replaceToggle = actionButton("Replace…", "Show replace", () => this.showReplace(this.replaceToggle.getAttribute("aria-expanded") !== "true"));
    this.replaceToggle.setAttribute("aria-expanded", "false");
    const row = make("div", "find-row");
    row.append(
      this.field,
      this.count,
      actionButton("↑", "Previous match", () => findPrevious(view)),
      actionButton("↓", "Next match", () => findNext(view)),
      this.caseOption,
      this.wordOption,
      this.patternOption,
      this.replaceToggle,
      actionButton("×", "Close find", () => closeSearchPanel(view)),
    );
    this.dom = make("div", "find-bar-panel", { role: "search", "aria-label": "Find in document" });
    this.dom.append(row, this.replaceRow);
    this.dom.addEventListener("keydown", (event) => this.keydown(event));
    this.showOptions();
    this.showReadOnly();
    this.scheduleCount();
  }

  mount(): void {
    this.field.select();
  }

  update(update: ViewUpdate): void {
    let queried = false;
    for (const transaction of update.transactions) {
      for (const effect of transaction.effects) {
        if (!effect.is(setSearchQuery)) continue;
        queried = true;
        if (!effect.value.eq(this.query)) this.setQuery(effect.value);
      }
    }
    if (update.startState.readOnly !== update.state.readOnly) this.showReadOnly();
    if (queried || update.docChanged || update.selectionSet) this.scheduleCount();
  }

  destroy(): void {
    clearTimeout(this.timer);
  }

  private commit(): void {
    const query = new SearchQuery({
      search: this.field.value,
      caseSensitive: pressed(this.caseOption),
      wholeWord: pressed(this.wordOption),
      regexp: pressed(this.patternOption),
      replace: this.replaceField.value,
    });
    if (query.eq(this.query)) return;
    this.query = query;
    this.view.dispatch({ effects: setSearchQuery.of(query) });
  }

  private setQuery(query: SearchQuery): void {
    this.query = query;
    this.field.value = query.search;
    this.replaceField.value = query.replace;
    this.showOptions();
  }

  private showOptions(): void {
    this.caseOption.setAttribute("aria-pressed", String(this.query.caseSensitive));
    this.wordOption.setAttribute("aria-pressed", String(this.query.wholeWord));
    this.patternOption.setAttribute("aria-pressed", String(this.query.regexp));
  }

  /** A frozen editor cannot be changed: no replacing then. */
  private showReadOnly(): void {
    const readOnly = this.view.state.readOnly;
    this.replaceToggle.hidden = readOnly;
    if (readOnly) this.showReplace(false);
  }

  private showReplace(open: boolean): void {
    this.replaceRow.hidden = !open;
    this.replaceToggle.setAttribute("aria-expanded", String(open));
    this.replaceToggle.setAttribute("aria-label", open ? "Hide replace" : "Show replace");
    this.replaceToggle.title = open ? "Hide replace" : "Show replace";
    if (open) this.replaceField.focus();
  }

  private scheduleCount(): void {
    clearTimeout(this.timer);
    if (this.query.search === "" || !this.query.valid) {
      this.count.textContent = matchCountText(this.query, null);
      return;
    }
    this.timer = setTimeout(() => {
      this.count.textContent = matchCountText(this.query, countMatches(this.view.state, this.query));
    }, COUNT_DELAY_MS);
  }

  private keydown(event: KeyboardEvent): void {
    if (runScopeHandlers(this.view, event, "search-panel")) {
      event.preventDefault();
    } else if (event.key === "Enter" && event.target === this.field) {
      event.preventDefault();
      (event.shiftKey ? findPrevious : findNext)(this.view);
    } else if (event.key === "Enter" && event.target === this.replaceField) {
      event.preventDefault();
      replaceNext(this.view);
    }
  }
}

export function createFindPanel(view: EditorView): Panel {
  return new FindPanel(view);
}
