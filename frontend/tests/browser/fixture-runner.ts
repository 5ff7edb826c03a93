// Runs a test's body inside the page, next to a fixture module the page has loaded.
import type { Page } from "playwright-core";
import { pageForFile } from "./file-page";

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

/** A browser page of its own for one test file, with the fixture module at `path` loaded;
 * `ready` gets the page once it has. */
export function fixturePage<F>(path: string, ready?: (page: Page) => void) {
  let page: Page | undefined;
  pageForFile(async (opened) => {
    page = opened.page;
    await page.evaluate((fixture) => load(fixture), path);
    ready?.(page);
  });
  return { page: () => page!, inPage: inFixture<F>(() => page!, path) };
}
