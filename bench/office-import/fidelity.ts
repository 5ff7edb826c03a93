// Imports each file through importSource in headless Chromium, renders the Markdown with the
// preview's parser and scores what it shows against LibreOffice's text of the same file.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, extname, join } from "node:path";
import type { Page } from "playwright-core";
import { startHarness } from "../../frontend/tests/browser/harness";
import { wordRecall } from "../../frontend/tests/browser/import/reading-fixtures";
import { convertWithOffice } from "../../frontend/tests/tools/office-suite";
import { previewText } from "../../frontend/tests/tools/preview-text";

const MARKERS = ["**", "*", "`", "[", "](", "\\", "$"];
const DOC_PAGES = "/usr/share/doc";
const DEFAULT_PAGES = 12;

function importFile(page: Page, file: string, kind: string): Promise<{ markdown?: string; error?: string }> {
  const bytes = readFileSync(file);
  const text = kind === "html" ? bytes.toString("utf8") : null;
  return page.evaluate(
    async ({ base64, kind, text }) => {
      const { importSource } = await load("/src/import/import.ts");
      const bytes = text === null ? [...Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))] : null;
      try {
        return { markdown: (await importSource({ name: `f.${kind}`, kind, text, bytes, error: null }, {})) as string };
      } catch (failure) {
        return { error: (failure as Error).message };
      }
    },
    { base64: text === null ? bytes.toString("base64") : "", kind, text },
  );
}

/** LibreOffice's plain text of the file: its text export, a printed deck's text, a sheet's CSV. */
async function officeText(file: string, kind: string, folder: string): Promise<string> {
  if (kind === "pptx") {
    const [pdf] = await convertWithOffice([file], "pdf", folder);
    return execFileSync("pdftotext", [pdf!, "-"]).toString();
  }
  const format = kind === "xlsx" ? "csv:Text - txt - csv (StarCalc):44,34,76,1" : "txt:Text (encoded):UTF8";
  const [out] = await convertWithOffice([file], format, folder, kind === "html" ? ["--infilter=HTML (StarWriter)"] : []);
  return readFileSync(out!, "utf8");
}

function count(text: string, marker: string): number {
  return text.split(marker).length - 1;
}

/** Markers shown beyond those LibreOffice's text holds, by marker. */
function extraMarkers(shown: string, reference: string): Record<string, number> {
  const extra: Record<string, number> = {};
  for (const marker of MARKERS) {
    const more = count(shown, marker) - count(reference, marker);
    if (more > 0) extra[marker] = more;
  }
  return extra;
}

/** The pages, each copied under its package's name, so that no two share a file name. */
function docPages(folder: string): string[] {
  const found: string[] = [];
  const walk = (folder: string) => {
    for (const name of readdirSync(folder).sort()) {
      const path = join(folder, name);
      const stat = statSync(path);
      if (stat.isDirectory()) walk(path);
      else if (name.endsWith(".html") && stat.size >= 8_000 && stat.size <= 200_000) found.push(path);
    }
  };
  walk(DOC_PAGES);
  // One page per package and per page name, so no one manual's generator decides the figures.
  const byPackage = new Map<string, string>();
  const names = new Set<string>();
  for (const path of found) {
    const name = path.slice(DOC_PAGES.length + 1).split("/")[0]!;
    if (byPackage.has(name) || names.has(basename(path))) continue;
    byPackage.set(name, path);
    names.add(basename(path));
  }
  return [...byPackage.entries()].slice(0, DEFAULT_PAGES).map(([name, path]) => {
    const copy = join(folder, `${name}.html`);
    copyFileSync(path, copy);
    return copy;
  });
}

export async function main(named: string[]): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), "quorvalex-bench-office-"));
  const harness = await startHarness();
  try {
    const page = await harness.open();
    let files = named;
    if (files.length === 0) {
      const pages = docPages(folder);
      files = [...pages, ...(await convertWithOffice(pages, "docx:MS Word 2007 XML", folder, ["--infilter=HTML (StarWriter)"]))];
    }
    console.log(`Office and HTML import as the preview shows it, against LibreOffice (${execFileSync("nproc").toString().trim()} cores, shared machine)`);
    const totals: Record<string, number> = {};
    let recallSum = 0;
    let scored = 0;
    for (const file of files) {
      const kind = extname(file).slice(1).toLowerCase().replace(/^htm$/, "html");
      const result = await importFile(page, file, kind);
      const label = `${basename(file)} (${kind})`;
      if (result.error !== undefined) {
        console.log(`${label}: refused: ${result.error}`);
        continue;
      }
      const reference = await officeText(file, kind, folder);
      const shown = previewText(result.markdown!);
      const recall = wordRecall(shown.text, reference);
      // The import's own captions for pictures are text it means to show.
      const extra = extraMarkers(shown.text.replace(/\[Image: [^\]\n]*\]/g, ""), reference);
      const badLinks = shown.links.filter((href) => href.includes("%5C")).length;
      for (const [marker, n] of Object.entries(extra)) totals[marker] = (totals[marker] ?? 0) + n;
      totals["links with backslashes"] = (totals["links with backslashes"] ?? 0) + badLinks;
      recallSum += recall;
      scored++;
      const markers = Object.entries(extra).map(([marker, n]) => `${marker} ×${n}`).join(", ") || "none";
      console.log(`${label}: word recall ${(100 * recall).toFixed(1)}%, markers shown beyond LibreOffice's text: ${markers}, links with backslashes: ${badLinks}, formulas: ${shown.formulas.length}`);
    }
    const summary = Object.entries(totals).map(([marker, n]) => `${marker} ×${n}`).join(", ");
    console.log(`all ${scored} files: mean word recall ${((100 * recallSum) / Math.max(1, scored)).toFixed(1)}%; ${summary}`);
  } finally {
    await harness.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
