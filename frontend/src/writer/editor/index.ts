// The Markdown editor's public surface.
export { createMarkdownEditor, type MarkdownEditor, type ChangeCallback, type CaretCallback } from "./markdown-editor";
export { applyFormat } from "./apply-format";
export { loadHtmlTagLanguage } from "./markdown-language";
export { warmUpEditing } from "./editing-warm-up";
export { setupFormatToolbar } from "./format-toolbar";
export { setupHistoryButtons } from "./history-buttons";
export type { FormatKind } from "./format-kinds";
