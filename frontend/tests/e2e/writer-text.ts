import type { App } from "./harness";

/**
 * The Writer's whole text: the document of the editor in #editor, as the page offers it under
 * WebDriver; never the drawn lines (the editor draws only those in sight) nor another editor of
 * the page (the editing warm-up runs one out of sight).
 */
export const writerText = (app: App) =>
  app.execute<string>(() => (window as unknown as { quorvalexWriterText(): string }).quorvalexWriterText());
