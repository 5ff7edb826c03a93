// Runs a test's body inside the page, next to a fixture module the page has loaded.
import { afterAll, beforeAll } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "./harness";

export function inFixture<F>(page: () => Page, path: string) {
  return <R, A>(body: (fixture: F, arg: A) => R | Promise<R>, arg?: A): Promise<R> =>
    page().evaluate(
      async ({ path, source, arg }) => {
        const fixture = await load(path);
        return new Function("f", "arg", `return (${source})(f, arg);`)(fixture, arg);
      },
      { path, source: body.toString(), arg },
    );
}

/** A browser page of its own for one test file, with the fixture module at `path` loaded. */
export function fixturePage<F>(path: string) {
  let harness: Harness | undefined;
  let page: Page | undefined;
  beforeAll(async () => {
    harness = await startHarness();
    page = await harness.open();
    await page.evaluate((fixture) => load(fixture), path);
  });
  afterAll(async () => { await harness?.close(); });
  return { page: () => page!, inPage: inFixture<F>(() => page!, path) };
}
