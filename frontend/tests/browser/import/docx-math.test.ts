// Word equations read back as TeX: formulas our DOCX writer turns into Office Math, and the
// same file after LibreOffice has read and rewritten its equations, give formulas that
// MathJax compiles to the same tree as the TeX they came from.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { convertWithOffice } from "../../tools/office-suite";
import { previewText } from "../../tools/preview-text";
import { pageForFile } from "../file-page";
import { importBytes } from "./import-in-page";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-docx-math-" });

// Structures the DOCX writer maps today, inline and display.
const FORMULAS = [
  "\\frac{a+1}{b}",
  "x_{i}^{2} + y_{j} + z^{n}",
  "\\sqrt{x} + \\sqrt[3]{y}",
  "\\sum_{i=1}^{n} i",
  "\\int_{0}^{1} f",
  "\\lim_{x \\to 0} x",
  "\\hat{x} + \\alpha \\le \\infty",
  "\\sin x + \\cos y",
  "\\begin{matrix} a & b \\\\ c & d \\end{matrix}",
];

const SOURCE = [
  `For $${FORMULAS[0]}$, the angle is $${FORMULAS[1]}$.`,
  ...FORMULAS.slice(2).map((tex) => `$$\n${tex}\n$$`),
].join("\n\n");

async function writtenDocx(markdown: string): Promise<number[]> {
  return page.evaluate(async (markdown) => {
    const { writeDocx } = await load("/src/export/docx/docx-export.ts");
    const warnings: string[] = [];
    const bytes: Uint8Array = await writeDocx(markdown, warnings);
    if (warnings.length > 0) throw new Error(warnings.join(" "));
    return [...bytes];
  }, markdown);
}

/** MathJax's compiled tree of each formula, grouping nodes left out, as one line of text. */
function trees(formulas: readonly string[]): Promise<string[]> {
  return page.evaluate(async (formulas) => {
    const { createMathJax } = await load("/src/shared/mathjax/mathjax-engine.ts");
    const engine = createMathJax();
    type Node = { kind: string; childNodes: (Node | null)[]; getText?(): string };
    const grouping = new Set(["math", "mrow", "inferredMrow", "TeXAtom", "mstyle"]);
    const shape = (node: Node | null): string => {
      if (!node) return "";
      if (node.kind === "text") return node.getText?.() ?? "";
      const inner = node.childNodes.map(shape).join(" ");
      return grouping.has(node.kind) ? inner : `${node.kind}(${inner})`;
    };
    return formulas.map((tex) => {
      try {
        return shape(engine.tree(tex, true)).replace(/\s+/g, " ").trim();
      } catch (failure) {
        return `error: ${(failure as Error).message}`;
      }
    });
  }, formulas);
}

test("equations come back as the TeX the DOCX writer took in, inline and display", async () => {
  const result = await importBytes(page, await writtenDocx(SOURCE), "docx");
  const shown = previewText(result.markdown!);
  expect(result.markdown).toMatch(/^For \$.+\$, the angle is \$.+\$\.\n\n\$\$\n/);
  expect(shown.formulas).toHaveLength(FORMULAS.length);
  expect(await trees(shown.formulas)).toEqual(await trees(FORMULAS));
}, 120_000);

test("equations LibreOffice writes into a DOCX read back as TeX that MathJax compiles to the same formula", async () => {
  const ours = join(dir, "ours.docx");
  writeFileSync(ours, Uint8Array.from(await writtenDocx(SOURCE)));
  const out = join(dir, "office");
  const [rewritten] = await convertWithOffice([ours], "docx:MS Word 2007 XML", out);
  const result = await importBytes(page, [...readFileSync(rewritten!)], "docx");
  const shown = previewText(result.markdown!);
  expect(shown.formulas, result.markdown).toHaveLength(FORMULAS.length);
  expect(await trees(shown.formulas), result.markdown).toEqual(await trees(FORMULAS));
}, 300_000);
