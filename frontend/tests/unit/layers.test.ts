import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// The page's folders and the arrows between them: the shell (with the entry module) composes the
// page and may use everything; an area uses its own folder, shared/ and page/; shared/ uses page/;
// page/ uses nothing outside itself. Every import counts: static, dynamic, type-only and a worker's URL.
const SOURCE = resolve(dirname(fileURLToPath(import.meta.url)), "../../src");
const AREAS = ["writer", "import", "export", "convert", "publisher"];

function layer(folder: string): string {
  if (folder === "" || folder === "shell") return "shell";
  return folder;
}

function allowed(from: string, to: string): boolean {
  if (from === to || from === "shell") return true;
  if (AREAS.includes(from)) return to === "shared" || to === "page";
  if (from === "shared") return to === "page";
  return false;
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(ts|css)$/.test(entry.name) ? [path] : [];
  });
}

const IMPORTS = [
  /\bfrom\s*["']([^"']+)["']/g, // import … from, export … from, import type … from
  /\bimport\s*["']([^"']+)["']/g, // a module run for its effect, a style sheet's @import
  /\bimport\s*\(\s*["']([^"']+)["']/g, // a chunk loaded on demand
  /new URL\(\s*["']([^"']+)["']\s*,\s*import\.meta\.url/g, // a worker or asset
];

function specifiers(text: string): string[] {
  return IMPORTS.flatMap((pattern) => [...text.matchAll(pattern)].map((match) => match[1]));
}

function folderOf(path: string): string {
  const inside = relative(SOURCE, path).split(sep);
  return inside.length > 1 ? inside[0] : "";
}

/** Every import of one folder into another that the arrows above do not allow, as "file -> target". */
function crossings(): string[] {
  const wrong: string[] = [];
  for (const file of sourceFiles(SOURCE)) {
    const from = layer(folderOf(file));
    for (const specifier of specifiers(readFileSync(file, "utf8"))) {
      if (!specifier.startsWith(".")) continue;
      const target = resolve(dirname(file), specifier);
      if (!allowed(from, layer(folderOf(target)))) wrong.push(`${relative(SOURCE, file)} -> ${relative(SOURCE, target)}`);
    }
  }
  return wrong;
}

describe("the page's layers", () => {
  it("has no import into the shell from below, none between areas and none upwards", () => {
    expect(crossings()).toEqual([]);
  });

  it("sees each kind of import", () => {
    const text = [
      'import { a } from "./a";',
      'import type { B } from "./b";',
      'export { c } from "./c";',
      'const d = () => import("./d");',
      'new Worker(new URL("./e.worker.ts", import.meta.url), { type: "module" });',
      '@import "./f.css";',
    ].join("\n");
    expect(specifiers(text).sort()).toEqual(["./a", "./b", "./c", "./d", "./e.worker.ts", "./f.css"]);
  });
});
