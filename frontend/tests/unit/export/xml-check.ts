// Well-formedness and schema rules as xmllint judges them, for many documents in one call.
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

const OFFICE_MATH_RULES = join(import.meta.dirname, "office-math-rules.xsd");

/**
 * Throws xmllint's complaint unless every Office Math element in `xml` keeps the schema's
 * rules for the structures in office-math-rules.xsd.
 */
export function assertOfficeMathValid(xml: string): void {
  const formulas = xml.match(/<m:oMath [^>]*>.*?<\/m:oMath>/gs) ?? [];
  if (formulas.length === 0) return;
  const dir = mkdtempSync(join(tmpdir(), "quorvalex-omml-"));
  try {
    const files = formulas.map((formula, i) => {
      const file = join(dir, `${i}.xml`);
      writeFileSync(file, formula);
      return file;
    });
    execFileSync("xmllint", ["--noout", "--schema", OFFICE_MATH_RULES, ...files], { stdio: ["ignore", "ignore", "pipe"] });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
