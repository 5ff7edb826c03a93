// Well-formedness as xmllint judges it, for many documents in one call.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** Throws xmllint's complaint unless every text is well-formed XML. */
export function assertWellFormed(texts: Iterable<[name: string, xml: string]>): void {
  const dir = mkdtempSync(join(tmpdir(), "quorvalex-xml-"));
  try {
    const files: string[] = [];
    for (const [name, xml] of texts) {
      const file = join(dir, `${files.length}-${name.replace(/[^A-Za-z0-9.]/g, "_")}`);
      writeFileSync(file, xml);
      files.push(file);
    }
    execFileSync("xmllint", ["--noout", ...files], { stdio: ["ignore", "ignore", "pipe"] });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
