// LibreOffice without a display as the judge of written office files. Each call gets a
// profile of its own (parallel calls would otherwise fight over one), and converts a whole
// batch of files, since starting the suite costs far more than converting a small file.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { basename, extname, join } from "node:path";
import { inTempFolder } from "./temp-folder";

/**
 * Converts every file in `files` to `format` (a LibreOffice filter such as "txt:Text" or
 * "odt") into `outDir`, and answers the written paths in the order of `files`. `extraArgs`
 * (an input filter, say) go before the conversion.
 */
export async function convertWithOffice(
  files: readonly string[],
  format: string,
  outDir: string,
  extraArgs: readonly string[] = [],
): Promise<string[]> {
  await inTempFolder("quorvalex-office-", async (profile) => {
    const args = [`-env:UserInstallation=file://${profile}`, "--headless", "--norestore", ...extraArgs, "--convert-to", format, "--outdir", outDir, ...files];
    const output: Buffer[] = [];
    const status = await new Promise<number | null>((resolve, reject) => {
      const child = spawn("soffice", args, { stdio: ["ignore", "pipe", "pipe"] });
      child.stdout.on("data", (chunk: Buffer) => output.push(chunk));
      child.stderr.on("data", (chunk: Buffer) => output.push(chunk));
      child.on("error", reject);
      child.on("close", resolve);
    });
    if (status !== 0) throw new Error(`soffice ended with ${status}: ${Buffer.concat(output).toString()}`);
  });
  const extension = format.split(":")[0]!;
  return files.map((file) => join(outDir, `${basename(file, extname(file))}.${extension}`));
}

/** The entries of an archive as unzip extracts them (into a new folder under `scratch`): name to text. */
export function archiveParts(path: string, scratch: string): Map<string, string> {
  const names = execFileSync("unzip", ["-Z1", path]).toString().trim().split("\n").filter((name) => !name.endsWith("/"));
  const out = mkdtempSync(join(scratch, "parts-"));
  execFileSync("unzip", ["-q", path, "-d", out]);
  return new Map(names.map((name) => [name, readFileSync(join(out, name), "utf8")]));
}

const ENTITIES: Record<string, string> = { "&lt;": "<", "&gt;": ">", "&amp;": "&", "&quot;": '"', "&apos;": "'" };

/**
 * The formula objects of an OpenDocument text the suite wrote, in document order, each as the
 * suite's own formula language (its StarMath annotation) writes it.
 */
export function officeFormulas(odtPath: string, scratch: string): string[] {
  const parts = archiveParts(odtPath, scratch);
  return [...parts.keys()]
    .filter((part) => /^Object \d+\/content\.xml$/.test(part))
    .sort((a, b) => parseInt(a.slice(7)) - parseInt(b.slice(7)))
    .map((part) => /<annotation encoding="StarMath 5.0">([^<]*)<\/annotation>/.exec(parts.get(part)!)?.[1] ?? "no formula")
    .map((text) => text.replace(/&[a-z]+;/g, (entity) => ENTITIES[entity] ?? entity).trim());
}
