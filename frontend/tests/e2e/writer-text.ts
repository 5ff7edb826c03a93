import type { App } from "./harness";

/** The Writer's text as its editor shows it: the editor in #editor only, as the page may run another out of sight. */
export const writerText = (app: App) =>
  app.execute<string>(() => [...document.querySelectorAll("#editor .cm-line")].map((line) => line.textContent).join("\n"));
