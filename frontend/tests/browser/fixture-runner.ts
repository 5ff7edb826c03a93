// Runs a test's body inside the page, next to a fixture module the page has loaded.
import type { Page } from "playwright-core";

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
