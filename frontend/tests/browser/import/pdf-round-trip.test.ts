// Our own PDF export read back by PDF import: what the writer laid out comes back as structure.
import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

const source = `# Field Report

The survey team walked the northern ridge and counted the nesting birds along the way.

## Counts

| Species | Nests | Change |
| --- | --- | --- |
| Heron | 14 | up |
| Swift | 32 | down |

## Notes

Weather stayed dry for the whole week, which kept every path open.
`;

test("our PDF export of a document imports back with its headings, paragraphs and table cells", async () => {
  const markdown: string = await page.evaluate(async ({ source }) => {
    const { exportSource } = await load("/src/export/export-task.ts");
    const { importSource } = await load("/src/import/import.ts");
    const pdf = await exportSource(source, "pdf", { paper: "A4" });
    return importSource({ name: "r.pdf", kind: "pdf", text: null, bytes: [...pdf.bytes], error: null });
  }, { source });
  expect(markdown).toMatch(/^### Source page 1\n\n# Field Report\n\n/);
  expect(markdown).toContain("The survey team walked the northern ridge and counted the nesting birds along the way.");
  // Heading levels come back from type sizes, so only "heading or not" is the writer's to keep.
  expect(markdown).toMatch(/\n#{1,2} Counts\n/);
  expect(markdown).toContain("| Species | Nests | Change |\n| --- | --- | --- |\n| Heron | 14 | up |\n| Swift | 32 | down |");
  expect(markdown).toMatch(/\n#{1,2} Notes\n\nWeather stayed dry for the whole week, which kept every path open\./);
  // The writer's page-number footer is left out.
  expect(markdown).not.toMatch(/1 \/ 1/);
});
