// Imports each file through importSource in headless Chromium, renders the Markdown with the
// preview's parser and scores what it shows: word recall against LibreOffice's text of the
// same file and, where the corpus holds another converter's Markdown for it, recall,
// structure (headings, tables, table rows, list items) and markers shown beyond that
// Markdown's own.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { createMarkdown } from "../../frontend/src/shared/markdown-factory";
import { startHarness } from "../../frontend/tests/browser/harness";
import { wordRecall } from "../../frontend/tests/browser/import/reading-fixtures";
import { convertWithOffice } from "../../frontend/tests/tools/office-suite";
import { previewText } from "../../frontend/tests/tools/preview-text";

const MARKERS = ["**", "*", "`", "[", "](", "\\", "$"];
const DOC_PAGES = "/usr/share/doc";
const DEFAULT_PAGES = 12;
const KINDS = ["docx", "pptx", "xlsx", "html"] as const;
const STRUCTURE = { headings: "heading_open", tables: "table_open", rows: "tr_open", items: "list_item_open" } as const;
type Structure = Record<keyof typeof STRUCTURE, number>;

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

/** LibreOffice's plain text of each file (its text export, a printed deck's text, a sheet's CSV), all of one kind in one run. */
async function officeTexts(files: string[], kind: string, folder: string): Promise<string[]> {
  if (files.length === 0) return [];
  if (kind === "pptx") {
    const pdfs = await convertWithOffice(files, "pdf", folder);
    return pdfs.map((pdf) => (existsSync(pdf) ? execFileSync("pdftotext", [pdf, "-"]).toString() : ""));
  }
  const format = kind === "xlsx" ? "csv:Text - txt - csv (StarCalc):44,34,76,1" : "txt:Text (encoded):UTF8";
  const outs = await convertWithOffice(files, format, folder, kind === "html" ? ["--infilter=HTML (StarWriter)"] : []);
  return outs.map((out) => (existsSync(out) ? readFileSync(out, "utf8") : ""));
}

function count(text: string, marker: string): number {
  return text.split(marker).length - 1;
}

/** Markers shown beyond those the reference holds, by marker. */
function extraMarkers(shown: string, reference: string): Record<string, number> {
  const extra: Record<string, number> = {};
  for (const marker of MARKERS) {
    const more = count(shown, marker) - count(reference, marker);
    if (more > 0) extra[marker] = more;
  }
  return extra;
}

const parser = createMarkdown({ math: true, linkify: true });

function structureOf(markdown: string): Structure {
  const tokens = parser.parse(markdown, {});
  const found = {} as Structure;
  for (const [key, type] of Object.entries(STRUCTURE) as [keyof Structure, string][]) {
    found[key] = tokens.filter((token) => token.type === type).length;
  }
  return found;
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

/** The shared corpus beside the repository (a worktree sits one level deeper), or null. */
function corpusFolder(): string | null {
  const repository = fileURLToPath(new URL("../..", import.meta.url));
  const candidates = [process.env.QUORVALEX_CORPUS, join(repository, "../shared/corpus"), join(repository, "../../shared/corpus")];
  return candidates.find((folder) => folder !== undefined && existsSync(join(folder, "expected"))) ?? null;
}

function corpusFiles(corpus: string): string[] {
  return KINDS.flatMap((kind) => {
    const folder = join(corpus, kind);
    if (!existsSync(folder)) return [];
    return readdirSync(folder)
      .filter((name) => extname(name).slice(1).toLowerCase() === kind)
      .sort()
      .map((name) => join(folder, name));
  });
}

/** The other converter's Markdown for a corpus file, its picture placeholders left out. */
function expectedMarkdown(file: string): string | null {
  const path = join(dirname(file), "..", "expected", `${basename(file)}.md`);
  return existsSync(path) ? readFileSync(path, "utf8").replace(/^<!-- image -->$/gm, "") : null;
}

const kindOf = (file: string) => extname(file).slice(1).toLowerCase().replace(/^htm$/, "html");
const percent = (share: number) => `${(100 * share).toFixed(1)}%`;
const structureText = (ours: Structure, theirs: Structure | null) =>
  (Object.keys(STRUCTURE) as (keyof Structure)[]).map((key) => `${ours[key]}${theirs ? `/${theirs[key]}` : ""}`).join(" ");

interface Totals {
  files: number;
  refused: number;
  officeRecall: number;
  expectedRecall: number;
  expectedFiles: number;
  structureMatched: number;
  structureCounted: number;
  markers: Record<string, number>;
}

export async function main(named: string[]): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), "quorvalex-bench-office-"));
  const harness = await startHarness();
  try {
    const page = await harness.open();
    let files = named;
    const corpus = files.length === 0 ? corpusFolder() : null;
    if (files.length === 0 && corpus !== null) files = corpusFiles(corpus);
    else if (files.length === 0) {
      console.log(`No corpus found (set QUORVALEX_CORPUS): reading web pages under ${DOC_PAGES} and LibreOffice's DOCX of them.`);
      const pages = docPages(folder);
      files = [...pages, ...(await convertWithOffice(pages, "docx:MS Word 2007 XML", folder, ["--infilter=HTML (StarWriter)"]))];
    }
    const office = new Map<string, string>();
    for (const kind of KINDS) {
      const ofKind = files.filter((file) => kindOf(file) === kind);
      const texts = await officeTexts(ofKind, kind, mkdtempSync(join(folder, `${kind}-`)));
      ofKind.forEach((file, k) => office.set(file, texts[k]!));
    }
    console.log(`Office and HTML import as the preview shows it (${execFileSync("nproc").toString().trim()} cores, shared machine)${corpus ? `, corpus ${corpus}` : ""}`);
    console.log("file | recall vs LibreOffice | recall vs expected | headings tables rows items (ours/expected) | markers shown beyond the reference");
    const totals = new Map<string, Totals>();
    for (const file of files) {
      const kind = kindOf(file);
      const total = totals.get(kind) ?? { files: 0, refused: 0, officeRecall: 0, expectedRecall: 0, expectedFiles: 0, structureMatched: 0, structureCounted: 0, markers: {} };
      totals.set(kind, total);
      total.files++;
      const result = await importFile(page, file, kind);
      if (result.error !== undefined) {
        total.refused++;
        console.log(`${basename(file)} | refused: ${result.error}`);
        continue;
      }
      const shown = previewText(result.markdown!);
      // The import's own captions for pictures are text it means to show.
      const ownText = shown.text.replace(/\[Image: [^\]\n]*\]/g, "");
      const officeRecall = wordRecall(shown.text, office.get(file) ?? "");
      total.officeRecall += officeRecall;
      const expected = expectedMarkdown(file);
      const ours = structureOf(result.markdown!);
      let expectedColumn = "-";
      let theirs: Structure | null = null;
      let reference = office.get(file) ?? "";
      if (expected !== null) {
        const expectedShown = previewText(expected).text;
        const recall = wordRecall(shown.text, expectedShown);
        theirs = structureOf(expected);
        total.expectedRecall += recall;
        total.expectedFiles++;
        for (const key of Object.keys(STRUCTURE) as (keyof Structure)[]) {
          total.structureCounted++;
          if (ours[key] === theirs[key]) total.structureMatched++;
        }
        expectedColumn = percent(recall);
        reference = expectedShown;
      }
      const extra = extraMarkers(ownText, reference);
      const badLinks = shown.links.filter((href) => href.includes("%5C")).length;
      if (badLinks > 0) extra["links with backslashes"] = badLinks;
      for (const [marker, n] of Object.entries(extra)) total.markers[marker] = (total.markers[marker] ?? 0) + n;
      const markers = Object.entries(extra).map(([marker, n]) => `${marker} ×${n}`).join(", ") || "none";
      console.log(`${basename(file)} | ${percent(officeRecall)} | ${expectedColumn} | ${structureText(ours, theirs)} | ${markers}`);
    }
    console.log("kind | files | refused | mean recall vs LibreOffice | mean recall vs expected | structure counts equal to expected | markers shown beyond the reference");
    for (const [kind, total] of totals) {
      const read = total.files - total.refused;
      const markers = Object.entries(total.markers).map(([marker, n]) => `${marker} ×${n}`).join(", ") || "none";
      const expected = total.expectedFiles > 0 ? percent(total.expectedRecall / total.expectedFiles) : "-";
      const structure = total.structureCounted > 0 ? `${total.structureMatched}/${total.structureCounted}` : "-";
      console.log(`${kind} | ${total.files} | ${total.refused} | ${percent(total.officeRecall / Math.max(1, read))} | ${expected} | ${structure} | ${markers}`);
    }
  } finally {
    await harness.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
