// Where a keystroke's time goes: Chromium's CPU profile over real key presses, summed by function.
import type { Page } from "playwright-core";
import { startHarness } from "../../frontend/tests/browser/harness";
import { documents, press, setUp } from "./latency";

interface ProfileNode { id: number; callFrame: { functionName: string; url: string; lineNumber: number }; children?: number[] }
interface Profile { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] }

function where(node: ProfileNode): string {
  const file = node.callFrame.url.replace(/^.*\/(node_modules\/\.vite\/deps\/|src\/)/, "");
  return `${node.callFrame.functionName || "(anonymous)"} ${file}:${node.callFrame.lineNumber + 1}`;
}

/** Self and total time per function, in ms, for the sampled presses. */
function summarize(profile: Profile, keys: number, under?: string): string[] {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const self = new Map<string, number>();
  const total = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const node = byId.get(id)!;
    if (under) {
      let inside = false;
      for (let at: number | undefined = id; at !== undefined && !inside; at = parent.get(at)) inside = where(byId.get(at)!).includes(under);
      if (!inside) return;
    }
    self.set(where(node), (self.get(where(node)) ?? 0) + dt);
    const seen = new Set<string>();
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) {
      const name = where(byId.get(at)!);
      if (seen.has(name)) continue;
      seen.add(name);
      total.set(name, (total.get(name) ?? 0) + dt);
    }
  });
  const top = (m: Map<string, number>) => [...m].filter(([n]) => !/^\((idle|program|root)\)/.test(n))
    .sort((a, b) => b[1] - a[1]).slice(0, 25).map(([n, t]) => `  ${(t / keys).toFixed(2).padStart(7)} ms/key  ${n}`);
  return ["self:", ...top(self), "total:", ...top(total)];
}

export async function main(args: string[]): Promise<void> {
  const key = args[0] ?? "x";
  const count = 20;
  const harness = await startHarness();
  try {
    for (const { label, kind, bytes, ...options } of documents.filter((d) => d.label.includes(args[2] ?? ""))) {
      const page: Page = await harness.open();
      await setUp(page, kind, bytes, 0.5, "bare" in options);
      await page.waitForFunction(() => performance.now() - (window as any).quiet.lastBusy > 1000, null, { timeout: 60_000 });
      await press(page, key, 5);
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
      await cdp.send("Profiler.start");
      await press(page, key, count);
      const { profile } = await cdp.send("Profiler.stop") as unknown as { profile: Profile };
      console.log(`${label}, key ${key}`);
      console.log(summarize(profile, count, args[1]).join("\n"));
      await page.close();
    }
  } finally {
    await harness.close();
  }
}
