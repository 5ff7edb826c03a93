// Shortcut labels and the Writer's global keyboard shortcuts.
import { isFocusMode } from "./find-focus";

export function isMacPlatform(platform: string): boolean {
  return platform.toLowerCase().includes("mac");
}

/** Writes "⌘ S" or "Ctrl S" into every `data-shortcut` label; answers whether this is a Mac. */
export function applyShortcutLabels(): boolean {
  const mac = isMacPlatform(navigator.platform);
  document.documentElement.dataset.platform = mac ? "mac" : "other";
  for (const label of document.querySelectorAll<HTMLElement>("[data-shortcut]")) {
    const key = label.dataset.shortcut ?? "";
    label.textContent = `${mac ? "⌘" : "Ctrl"} ${key}`;
    label.closest("button")?.setAttribute("aria-keyshortcuts", `${mac ? "Meta" : "Control"}+${key.toLowerCase()}`);
  }
  return mac;
}

type ModifierKeys = Pick<KeyboardEvent, "metaKey" | "ctrlKey" | "altKey">;

/** The platform's command modifier (Meta on a Mac, Control elsewhere) and no Alt. */
export function isModShortcut(event: ModifierKeys, mac: boolean): boolean {
  return (mac ? event.metaKey : event.ctrlKey) && !event.altKey;
}

export type ShortcutKey = ModifierKeys & Pick<KeyboardEvent, "key" | "code" | "shiftKey" | "isComposing" | "keyCode">;

export interface ShortcutContext {
  mac: boolean;
  writerShown: boolean;
  dialogOpen: boolean;
  /** The editor's own composition state, beside the event's flag. */
  editorComposing: boolean;
  focusMode: boolean;
}

/** The letter of a key event; layouts without Latin letters fall back to the physical key. */
function letterOf(event: ShortcutKey): string {
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  const physical = /^Key([A-Z])$/.exec(event.code);
  return physical ? physical[1].toLowerCase() : "";
}

/** The id of the button that a key-down clicks, or nothing. */
export function shortcutTarget(event: ShortcutKey, context: ShortcutContext): string | undefined {
  if (!context.writerShown || context.dialogOpen) return undefined;
  // 229 is what a key reports while an input method holds it.
  if (event.isComposing || context.editorComposing || event.keyCode === 229) return undefined;
  if (event.key === "Escape") return context.focusMode ? "focus" : undefined;
  if (!isModShortcut(event, context.mac)) return undefined;
  switch (letterOf(event)) {
    case "s":
      return event.shiftKey ? "save-as" : "save";
    case "o":
      return "open";
    case "n":
      return "new";
    case "f":
      return "find";
    default:
      return undefined;
  }
}

export function setupGlobalShortcuts(mac: boolean, editorComposing: () => boolean): void {
  document.addEventListener("keydown", (event) => {
    const target = shortcutTarget(event, {
      mac,
      writerShown: document.body.dataset.workspace === "writer",
      dialogOpen: document.querySelector("dialog[open]") !== null,
      editorComposing: editorComposing(),
      focusMode: isFocusMode(),
    });
    if (!target) return;
    // Escape keeps its own meaning for whatever else listens to it.
    if (event.key !== "Escape") event.preventDefault();
    document.getElementById(target)?.click();
  });
}
