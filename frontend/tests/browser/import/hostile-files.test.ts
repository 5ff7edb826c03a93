// Files built to make the importers freeze the page or take memory without bound, through
// importSource as the Writer runs it: each answers with its sentence or its whole Markdown,
// and the page keeps answering while the import runs.
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { firstDifference } from "../../tools/first-difference";
import { hostileFiles, type HostileFile } from "../../tools/hostile-files";
import { pageForFile } from "../file-page";
import type { ImportOutcome } from "./import-in-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

/** Starts the import, asks the page a question meanwhile, then waits for the outcome. */
async function importWhileAnswering(file: HostileFile): Promise<{ outcome: ImportOutcome; answered: boolean }> {
  await page.evaluate(
    ({ bytes, kind, name }) => {
      const run = async (): Promise<ImportOutcome> => {
        const { importSource } = await load("/src/import/import.ts");
        const { errorText } = await load("/src/page/conversion-runtime.ts");
        try {
          return { markdown: await importSource({ name, kind, text: null, bytes, error: null }) };
        } catch (failure) {
          return { error: errorText(failure) };
        }
      };
      const state = window as unknown as { outcome?: ImportOutcome };
      delete state.outcome;
      void run().then((outcome) => (state.outcome = outcome));
    },
    { bytes: [...file.bytes], kind: file.kind, name: file.name },
  );
  // A task of the page's own event loop, run while the import works (or once it is over).
  const answered = await page.evaluate(() => new Promise<boolean>((done) => setTimeout(() => done(true), 0)));
  const handle = await page.waitForFunction(() => (window as unknown as { outcome?: ImportOutcome }).outcome);
  return { outcome: (await handle.jsonValue()) as ImportOutcome, answered };
}

test.each(hostileFiles({ rectangles: 150_000 }))("$shape", async (file) => {
  expect(file.bytes.length).toBeLessThan(64 * 1024);
  const { outcome, answered } = await importWhileAnswering(file);
  expect(answered).toBe(true);
  if ("error" in file.expected) expect(outcome).toEqual({ error: file.expected.error });
  else expect(firstDifference(outcome.markdown ?? "", file.expected.markdown)).toEqual({ at: -1 });
});

