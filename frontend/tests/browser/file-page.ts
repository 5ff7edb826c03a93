// One harness and one fresh page for all the tests of a file: opened before the first,
// closed after the last, with a scratch folder of their own when the file asks for one.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { startHarness, type Harness } from "./harness";

export interface FilePage {
  harness: Harness;
  page: Page;
  /** The scratch folder ("" when the file asked for none). */
  dir: string;
}

export interface FilePageOptions {
  /** Name prefix of a temporary folder made with the page and removed after the last test. */
  scratch?: string;
}

/** Registers the file's hooks; `ready` gets the page once it is open (and may set it up further). */
export function pageForFile(ready: (opened: FilePage) => unknown, options: FilePageOptions = {}): void {
  let harness: Harness | undefined;
  let dir = "";
  beforeAll(async () => {
    harness = await startHarness();
    const page = await harness.open();
    if (options.scratch) dir = mkdtempSync(join(tmpdir(), options.scratch));
    await ready({ harness, page, dir });
  });
  afterAll(async () => {
    await harness?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });
}
