// exportSource in the page, as the Export dialog and the Converter call it: the written
// bytes and warnings, or the sentence the export failed with.
import type { Page } from "playwright-core";

export interface ExportedBytes {
  bytes?: number[];
  warnings?: string[];
  pageCount?: number;
  error?: string;
}

export function exportedBytes(page: Page, text: string, format: string, paper?: string): Promise<ExportedBytes> {
  return page.evaluate(
    async ({ text, format, paper }) => {
      const { exportSource } = await load("/src/export/export-task.ts");
      const { errorText } = await load("/src/page/conversion-runtime.ts");
      try {
        const result = await exportSource(text, format, paper ? { paper } : {});
        return { bytes: [...result.bytes], warnings: result.warnings, ...(result.pageCount === undefined ? {} : { pageCount: result.pageCount }) };
      } catch (failure) {
        return { error: errorText(failure) };
      }
    },
    { text, format, paper },
  );
}
