// DOCX through exportSource and a real export worker, as the Export dialog and the Converter
// run it; the file is judged by LibreOffice.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { convertWithOffice } from "../../tools/office-suite";
import { pageForFile } from "../file-page";
import { exportedBytes } from "./exported-bytes";

let page: Page;
let dir: string;
pageForFile((opened) => ({ page, dir } = opened), { scratch: "quorvalex-docx-export-" });


test("the worker writes formulas as Office Math, keeps one it cannot as TeX with a warning, and LibreOffice reads the text", async () => {
  const text = "# 公式\n\nInline $\\frac{1}{2}$ and $\\boxed{x}$ kept.\n\n$$\n\\sqrt{y}\n$$\n\n- [link](https://example.test/)\n";
  const result = await exportedBytes(page, text, "docx");
  expect(result.warnings).toEqual(["An unsupported equation is kept as TeX source."]);
  const path = join(dir, "formulas.docx");
  writeFileSync(path, Uint8Array.from(result.bytes!));
  const body = execFileSync("unzip", ["-p", path, "word/document.xml"]).toString();
  expect(body.match(/<m:oMath /g)).toHaveLength(2);
  expect(body).toContain("<m:f><m:num>");
  expect(body).toContain("<m:rad>");
  const [plain] = await convertWithOffice([path], "txt:Text (encoded):UTF8", dir);
  const lines = readFileSync(plain!, "utf8").replace(/^\uFEFF/, "").split(/\r?\n/).map((line) => line.trim()).filter(Boolean);
  expect(lines[0]).toBe("公式");
  expect(lines[1]).toContain("$\\boxed{x}$ kept.");
  expect(lines.at(-1)).toBe("• link (https://example.test/)");
}, 300_000);

test("a text without dollar signs needs no mathematics; a tenth nested list fails with its sentence", async () => {
  expect((await exportedBytes(page, "plain", "docx")).warnings).toEqual([]);
  const deep = Array.from({ length: 10 }, (_, i) => `${"  ".repeat(i)}- level`).join("\n");
  expect(await exportedBytes(page, deep, "docx")).toEqual({ error: "DOCX export supports up to 9 nested list levels." });
});
