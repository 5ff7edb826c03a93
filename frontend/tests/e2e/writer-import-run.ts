// One Import to Markdown in the real program, as a person runs it: the portal is primed with
// the file, the button clicked, unsaved changes discarded; the outcome is the new draft's
// whole text or the error banner's sentence.
import type { FakePortal } from "./fake-portal";
import { waitFor, type App } from "./harness";
import { writerText } from "./writer-text";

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
  const error = await app.execute<string | null>(() => {
    const banner = document.getElementById("error")!;
    return !banner.hidden && banner.textContent ? banner.textContent : null;
  });
  return error === null ? { markdown: await writerText(app) } : { error };
}
