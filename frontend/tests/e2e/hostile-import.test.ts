// Files built to freeze an importer or take memory without bound, through the real program's
// Import to Markdown: each ends with its sentence or its whole Markdown, and the window still
// answers afterwards.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { expect, test } from "vitest";
import { firstDifference } from "../tools/first-difference";
import { hostileFiles } from "../tools/hostile-files";
import type { FakePortal } from "./fake-portal";
import type { App } from "./harness";
import { programForFile } from "./program-for-file";
import { importThroughWriter } from "./writer-import-run";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-hostile-" });

test.each(hostileFiles())("$shape", async (file) => {
  const path = join(files, file.name);
  await writeFile(path, file.bytes);
  const outcome = await importThroughWriter(app, portal, path);
  if ("error" in file.expected) expect(outcome).toEqual(file.expected);
  else expect(firstDifference("markdown" in outcome ? outcome.markdown : "", file.expected.markdown)).toEqual({ at: -1 });
  expect(await app.execute<number>(() => 6 * 7)).toBe(42);
}, 300_000);
