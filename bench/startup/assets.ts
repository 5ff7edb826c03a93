// How fast the page receives large files over the program's own scheme: the PDF writer's
// font, the largest script chunk and the main bundle, each fetched twice in one running program.
import { readdir, stat } from "node:fs/promises";
import { join } from "node:path";
import { binary, startApp } from "../../frontend/tests/e2e/harness";

interface Fetched {
  path: string;
  bytes: number;
  firstMs: number;
  againMs: number;
}

/** The served paths to time, found in the front-end build beside the binary. */
async function largeAssets(dist: string): Promise<string[]> {
  const scripts = await readdir(join(dist, "assets"));
  const sized = await Promise.all(
    scripts.filter((name) => name.endsWith(".js")).map(async (name) => ({ name, size: (await stat(join(dist, "assets", name))).size })),
  );
  sized.sort((a, b) => b.size - a.size);
  const main = scripts.find((name) => /^index-.*\.js$/.test(name));
  return ["/fonts/QuorvalexPDFSans-Regular.ttf", `/assets/${sized[0]!.name}`, ...(main ? [`/assets/${main}`] : [])];
}

export async function measureAssets(): Promise<Fetched[]> {
  const paths = await largeAssets(join(binary, "..", "src", "frontend-dist"));
  const app = await startApp();
  try {
    const results: Fetched[] = [];
    for (const path of paths) {
      const time = () =>
        app.execute<[number, number]>(async (path: string) => {
          const start = performance.now();
          const bytes = await (await fetch(path, { cache: "no-store" })).arrayBuffer();
          return [performance.now() - start, bytes.byteLength];
        }, path);
      const [firstMs, bytes] = await time();
      const [againMs] = await time();
      results.push({ path, bytes, firstMs, againMs });
    }
    return results;
  } finally {
    await app.stop();
  }
}

export function printAssets(results: Fetched[]): void {
  for (const { path, bytes, firstMs, againMs } of results) {
    const mib = bytes / 1024 / 1024;
    console.log(
      `asset ${path}: ${mib.toFixed(1)} MiB in ${firstMs.toFixed(0)} ms, again ${againMs.toFixed(0)} ms ` +
        `(${(mib / (Math.min(firstMs, againMs) / 1000)).toFixed(0)} MiB/s at best)`,
    );
  }
}
