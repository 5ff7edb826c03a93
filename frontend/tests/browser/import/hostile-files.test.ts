// Files built to make the importers freeze the page or take memory without bound, through
// importSource as the Writer runs it: each answers with its sentence or its whole Markdown,
// and the page keeps answering while the import runs: where the page's own work is long,
// no wait between two ticks of its timer holds half of it. A share of the work, not a time,
// so a loaded machine, slow in every slice alike, passes as an idle one does.
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { firstDifference } from "../../tools/first-difference";
import { hostileFiles, type HostileFile } from "../../tools/hostile-files";
import { pageForFile } from "../file-page";
import type { ImportOutcome } from "./import-in-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

interface Ticks {
  /** From the worker's last reply to the outcome: the page's own conversion. */
  conversion: number;
  /** The longest wait between two ticks of the page's timer within that conversion. */
  longestGap: number;
}

/** Runs the whole import while a timer ticks on the page, recording the gaps between its ticks. */
async function importWhileTicking(file: HostileFile): Promise<{ outcome: ImportOutcome; ticks: Ticks }> {
  return page.evaluate(
    async ({ bytes, kind, name }) => {
      const { importSource } = await load("/src/import/import.ts");
      const { errorText } = await load("/src/page/conversion-runtime.ts");
      const RealWorker = window.Worker;
      let replied: number | undefined;
      window.Worker = class extends RealWorker {
        constructor(...args: ConstructorParameters<typeof Worker>) {
          super(...args);
          this.addEventListener("message", () => (replied = performance.now()));
        }
      } as typeof Worker;
      let running = true;
      let last = performance.now();
      const ticks: Ticks = { conversion: 0, longestGap: 0 };
      const gapTo = (now: number) => {
        if (replied !== undefined) ticks.longestGap = Math.max(ticks.longestGap, now - Math.max(last, replied));
        last = now;
      };
      const tick = () => {
        gapTo(performance.now());
        if (running) setTimeout(tick, 0);
      };
      setTimeout(tick, 0);
      let outcome: ImportOutcome;
      try {
        outcome = { markdown: await importSource({ name, kind, text: null, bytes: Uint8Array.from(bytes), error: null }) };
      } catch (failure) {
        outcome = { error: errorText(failure) };
      } finally {
        window.Worker = RealWorker;
      }
      running = false;
      const ended = performance.now();
      gapTo(ended);
      ticks.conversion = ended - (replied ?? ended);
      return { outcome, ticks };
    },
    { bytes: [...file.bytes], kind: file.kind, name: file.name },
  );
}

test.each(hostileFiles({ rectangles: 150_000 }))("$shape", async (file) => {
  expect(file.bytes.length).toBeLessThan(64 * 1024);
  const { outcome, ticks } = await importWhileTicking(file);
  if (file.longOnThePage) expect(ticks.longestGap).toBeLessThan(ticks.conversion / 2);
  if ("error" in file.expected) expect(outcome).toEqual({ error: file.expected.error });
  else expect(firstDifference(outcome.markdown ?? "", file.expected.markdown)).toEqual({ at: -1 });
});

