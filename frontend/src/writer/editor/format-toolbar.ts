// The Format Markdown button group and the keymap of its shortcuts.
import { keymap, type EditorView, type KeyBinding } from "@codemirror/view";
import { Prec, type Extension } from "@codemirror/state";
import { applyFormat } from "./apply-format";
import { formatButtons, type FormatButton } from "./format-kinds";

function buttonTitle(button: FormatButton, isMac: boolean): string {
  if (button.shortcut === undefined) return button.label;
  return `${button.label} (${button.shortcut.replace("Mod", isMac ? "⌘" : "Ctrl")})`;
}

/** Puts the format buttons as the first child of the Writer tools bar. */
export function setupFormatToolbar(view: EditorView, bar: HTMLElement): void {
  const isMac = navigator.platform.includes("Mac");
  const group = document.createElement("div");
  group.className = "writer-formatting";
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", "Format Markdown");
  for (const button of formatButtons) {
    const element = document.createElement("button");
    element.type = "button";
    element.textContent = button.label;
    element.title = buttonTitle(button, isMac);
    element.dataset.format = button.kind;
    element.addEventListener("click", () => applyFormat(view, button.kind));
    group.append(element);
  }
  bar.prepend(group);
}

/** The format shortcuts, ahead of every other binding. */
export function formatKeymap(): Extension {
  const bindings: KeyBinding[] = formatButtons
    .filter((button) => button.key !== undefined)
    .map((button) => ({ key: button.key, run: (view: EditorView) => applyFormat(view, button.kind) }));
  return Prec.highest(keymap.of(bindings));
}
