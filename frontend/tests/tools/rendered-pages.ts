// Pages of known text as a scanner would give them: the text typeset by LibreOffice into a
// PDF, rasterised by Poppler at a chosen resolution; and native Tesseract reading a picture,
// the yardstick that recognition in the page is held against.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { convertWithOffice } from "./office-suite";

export interface PageText {
  name: string;
  text: string;
}

/** One PDF per text, typeset by LibreOffice in `folder`; the paths in the order of `texts`. */
export async function typesetPdfs(texts: readonly PageText[], folder: string): Promise<string[]> {
  const sources = texts.map(({ name, text }) => {
    const path = join(folder, `${name}.txt`);
    writeFileSync(path, text);
    return path;
  });
  return convertWithOffice(sources, "pdf", folder);
}

/** Page `page` (from 1) of `pdf` as a PNG at `dpi`, by Poppler. */
export function rasterisePage(pdf: string, dpi: number, page = 1): string {
  const prefix = pdf.replace(/\.pdf$/, `-p${page}-${dpi}`);
  execFileSync("pdftoppm", ["-r", String(dpi), "-f", String(page), "-l", String(page), "-png", "-singlefile", pdf, prefix]);
  return `${prefix}.png`;
}

/**
 * Native Tesseract with the LSTM engine and automatic page segmentation, as the page runs it,
 * on one thread like the page's engine: its thread pool spins for minutes on a busy machine.
 */
export function nativeTesseract(png: string, language: string, env: NodeJS.ProcessEnv = { ...process.env, OMP_THREAD_LIMIT: "1" }): string {
  return execFileSync("tesseract", [png, "stdout", "-l", language, "--oem", "1", "--psm", "3"], {
    stdio: ["ignore", "pipe", "ignore"],
    env,
  }).toString();
}

function editDistance(a: readonly string[], b: readonly string[]): number {
  let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const current = [i];
    for (let j = 1; j <= b.length; j++) {
      current[j] = Math.min(previous[j]! + 1, current[j - 1]! + 1, previous[j - 1]! + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    previous = current;
  }
  return previous[b.length]!;
}

/**
 * Edits per reference character, counted in code points. Runs of white space count as one
 * space; with `ignoreSpaces` (Chinese, where the engine puts spaces between characters)
 * they count as nothing.
 */
export function characterErrorRate(reference: string, recognised: string, ignoreSpaces = false): number {
  const normal = (text: string) => [...text.replace(/\s+/gu, ignoreSpaces ? "" : " ").trim()];
  const expected = normal(reference);
  return editDistance(expected, normal(recognised)) / expected.length;
}
