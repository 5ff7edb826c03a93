// The import chunk, loaded on first use by the Writer's import and by the Converter.
export { importPicked, importSource, prepareImport } from "./import-source";
export { importMarkdown } from "./import-markdown";
export { escapeMarkdownText } from "./escape-markdown-text";
export { runCooperatively, runToEnd } from "./generator-runners";
