// importSource run in a test page on a file's bytes, as the Writer and the Converter run it.
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";

export interface ImportOutcome {
  markdown?: string;
  /** The failure as the page shows it. */
  error?: string;
  notice?: string;
}

export function officeFixture(name: string): string {
  return fileURLToPath(new URL(`../../fixtures/office/${name}`, import.meta.url));
}

export function importBytes(page: Page, bytes: number[] | null, kind: string): Promise<ImportOutcome> {
  return page.evaluate(
    async ({ bytes, kind }) => {
      const { importSource } = await load("/src/import/import.ts");
      const { errorText } = await load("/src/page/conversion-runtime.ts");
      let notice: string | undefined;
      try {
        const source = { name: `file.${kind}`, kind, text: null, bytes, error: null };
        return { markdown: await importSource(source, { notice: (text: string) => (notice = text) }), notice };
      } catch (failure) {
        return { error: errorText(failure) };
      }
    },
    { bytes, kind },
  );
}
