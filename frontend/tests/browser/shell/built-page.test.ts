// The built page under the desktop host's content security policy: no inline script, no
// eval, and the lazily loaded chunks still load.
import { afterAll, beforeAll, expect, test } from "vitest";
import { build } from "vite";
import { createServer, type Server } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import type { AddressInfo } from "node:net";
import { startHarness, type Harness } from "../harness";

const CSP = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "worker-src 'self' blob:",
  "font-src 'self' blob: data:",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:",
  "connect-src 'self'",
  "object-src 'none'",
  "frame-src 'none'",
  "base-uri 'none'",
].join("; ");

const TYPES: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };
const frontend = fileURLToPath(new URL("../../..", import.meta.url));
let outDir: string;
let server: Server;
let origin: string;
let harness: Harness;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "quorvalex-built-"));
  await build({ root: frontend, configFile: join(frontend, "vite.config.ts"), logLevel: "silent", build: { outDir, emptyOutDir: true } });
  server = createServer((request, response) => {
    const path = normalize(new URL(request.url ?? "/", "http://localhost").pathname).replace(/^\/+/, "") || "index.html";
    try {
      const body = readFileSync(join(outDir, path));
      response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream", "Content-Security-Policy": CSP });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  harness = await startHarness();
}, 120_000);

afterAll(async () => {
  await harness?.close();
  await new Promise((resolve) => server?.close(resolve));
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

test("the built page starts and loads its workspaces without breaking the policy", async () => {
  const page = await (await harness.browser.newContext({ viewport: { width: 1240, height: 820 } })).newPage();
  const problems: string[] = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.goto(origin + "/index.html");
  await page.waitForFunction(() => document.body.dataset.workspace === "writer");
  await page.click("#batch");
  await page.waitForFunction(() => document.body.dataset.workspace === "converter");
  await page.click("#workspace-publisher");
  await page.waitForFunction(() => document.body.dataset.workspace === "publisher");
  expect(await page.evaluate(() => getComputedStyle(document.querySelector("#new")!).fontFamily)).toContain("Quorvalex Marks");
  expect(problems).toEqual([]);
});

test("the built page blocks rendering on its main module, which puts the page's style sheet first and its glyph font in, ready", async () => {
  const page = await (await harness.browser.newContext({ viewport: { width: 1240, height: 820 } })).newPage();
  await page.goto(origin + "/index.html");
  await page.waitForFunction(() => performance.getEntriesByName("main-started").length > 0);
  expect(await page.evaluate(() => {
    const sheets = [...document.styleSheets].map((sheet) => sheet.ownerNode as Element);
    const marks = [...document.fonts].filter((face) => face.family.replace(/"/g, "") === "Quorvalex Marks");
    return {
      entry: document.querySelector('script[type="module"][src^="/assets/index-"]')?.getAttribute("blocking"),
      // The editor library's own sheets may come first; the areas' linked sheet comes after the page's.
      sheets: sheets.filter((node) => node.tagName === "LINK" || node.textContent?.includes("--font-ui")).map((node) => node.tagName),
      bodyFontSize: getComputedStyle(document.body).fontSize,
      marks: marks.map((face) => [face.status, face.unicodeRange]),
    };
  })).toEqual({ entry: "render", sheets: ["STYLE", "LINK"], bodyFontSize: "14px", marks: [["loaded", "U+FF0B"]] });
});
