// One Import to Markdown in the real program, as a person runs it: the portal is primed with
// the file, the button clicked, unsaved changes discarded; the outcome is the new draft's
// whole text or the error banner's sentence.
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";

export type WriterImportOutcome = { markdown: string } | { error: string };

/** Imports `path`; `limitMs` bounds the wait for the import's end. */
export async function importThroughWriter(app: App, portal: FakePortal, path: string, limitMs = 240_000): Promise<WriterImportOutcome> {
  const asked = (await portal.requests()).length;
  await portal.answer([path]);
  await app.click("#import");
  if (await app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#unsaved")!.open)) {
    await app.click('#unsaved button[value="discard"]');
  }
  // The buttons are disabled from before the dialog until the import ends.
  await waitFor(async () => (await portal.requests()).length > asked, "the file dialog", limitMs);
  await waitFor(() => app.execute<boolean>(() => !document.querySelector<HTMLButtonElement>("#save")!.disabled), "the end of the import", limitMs);
  return app.execute<WriterImportOutcome>(() => {
    const banner = document.getElementById("error")!;
    if (!banner.hidden && banner.textContent) return { error: banner.textContent };
    // The editor's view, found from its content element as the library's own lookup does.
    const content = document.querySelector<HTMLElement>(".cm-content") as unknown as { cmTile: { root: { view: { state: { doc: { toString(): string } } } } } };
    return { markdown: content.cmTile.root.view.state.doc.toString() };
  });
}
