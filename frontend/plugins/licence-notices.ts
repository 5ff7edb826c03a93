// The licence notices of every library the page ships, written into the build as
// "notices/": one text per package that package.json names, "notices/supplemental/"
// for the packages those bring in, and "notices/index.txt" listing them all. They are
// read from the installed packages at build time, so a library added to package.json
// is covered without more work.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

interface Manifest {
  name: string;
  version: string;
  license?: unknown;
  dependencies?: Record<string, string>;
  optionalDependencies?: Record<string, string>;
}

export interface Notice {
  name: string;
  version: string;
  licence: string;
  /** Named in the front end's own package.json, not brought in by another package. */
  direct: boolean;
  /** Path inside the build. */
  file: string;
  text: string;
}

const LICENCE_FILE = /^(?:licen[cs]e|copying|notice|copyright)(?:[-._][\w.-]*)?$/i;

function readManifest(folder: string): Manifest {
  return JSON.parse(readFileSync(join(folder, "package.json"), "utf8")) as Manifest;
}

/** The folder of `name` as Node finds it from `from`: the nearest node_modules upward. */
function packageFolder(name: string, from: string): string | null {
  for (let folder = from; ; folder = dirname(folder)) {
    const candidate = join(folder, "node_modules", name);
    if (existsSync(join(candidate, "package.json"))) return candidate;
    if (dirname(folder) === folder) return null;
  }
}

function runtimeDependencies(manifest: Manifest): string[] {
  return [...Object.keys(manifest.dependencies ?? {}), ...Object.keys(manifest.optionalDependencies ?? {})];
}

function licenceName(manifest: Manifest): string {
  const licence = manifest.license;
  if (typeof licence === "string") return licence;
  if (licence && typeof licence === "object" && typeof (licence as { type?: unknown }).type === "string") {
    return (licence as { type: string }).type;
  }
  return "not stated";
}

function noticeText(manifest: Manifest, folder: string): string {
  const files = readdirSync(folder)
    .filter((file) => LICENCE_FILE.test(file))
    .sort();
  const heading = `${manifest.name} ${manifest.version}\nLicence: ${licenceName(manifest)}\n`;
  if (files.length === 0) return `${heading}\nThe package holds no licence text of its own.\n`;
  const texts = files.map((file) => `----- ${file} -----\n\n${readFileSync(join(folder, file), "utf8").trimEnd()}\n`);
  return `${heading}\n${texts.join("\n")}`;
}

function fileName(name: string): string {
  return name.replace(/^@/, "").replace(/\//g, "-") + ".txt";
}

/** Every runtime package reachable from the project's package.json, each once. */
export function collectNotices(projectFolder: string): Notice[] {
  const project = readManifest(projectFolder);
  const notices = new Map<string, Notice>();
  const queue = runtimeDependencies(project).map((name) => ({ name, from: projectFolder, direct: true }));
  while (queue.length > 0) {
    const { name, from, direct } = queue.shift()!;
    const folder = packageFolder(name, from);
    // An optional dependency for another platform is not installed.
    if (folder === null) continue;
    const manifest = readManifest(folder);
    const key = `${manifest.name}@${manifest.version}`;
    if (notices.has(key)) continue;
    const file = `notices/${direct ? "" : "supplemental/"}${fileName(manifest.name)}`;
    notices.set(key, {
      name: manifest.name,
      version: manifest.version,
      licence: licenceName(manifest),
      direct,
      file,
      text: noticeText(manifest, folder),
    });
    for (const dependency of runtimeDependencies(manifest)) queue.push({ name: dependency, from: folder, direct: false });
  }
  return [...notices.values()].sort((a, b) => Number(b.direct) - Number(a.direct) || a.name.localeCompare(b.name));
}

export function noticeIndex(notices: readonly Notice[]): string {
  const lines = notices.map((notice) => `${notice.name} ${notice.version} · ${notice.licence} · /${notice.file}`);
  return `Quorvalex uses these libraries. Each one's licence text is in the file named after it.\n\n${lines.join("\n")}\n`;
}

export function licenceNotices(projectFolder: string): Plugin {
  return {
    name: "licence-notices",
    apply: "build",
    generateBundle() {
      const notices = collectNotices(projectFolder);
      for (const notice of notices) this.emitFile({ type: "asset", fileName: notice.file, source: notice.text });
      this.emitFile({ type: "asset", fileName: "notices/index.txt", source: noticeIndex(notices) });
    },
  };
}
