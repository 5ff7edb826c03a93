import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { CheckpointScheduler } from "../../../../src/writer/recovery/checkpoint-scheduler";

let runs: number[];
let composing: boolean;
let scheduler: CheckpointScheduler;

beforeEach(() => {
  vi.useFakeTimers();
  runs = [];
  composing = false;
  scheduler = new CheckpointScheduler(() => runs.push(Date.now()), () => composing);
});
afterEach(() => { vi.useRealTimers(); });

/** Calls schedule at each of `times` (ms from now), then lets every timer run. */
function changesAt(times: number[]): number[] {
  const start = Date.now();
  let previous = 0;
  for (const at of times) {
    vi.advanceTimersByTime(at - previous);
    previous = at;
    scheduler.schedule();
  }
  vi.advanceTimersByTime(10_000);
  return runs.map((run) => run - start);
}

test.each([
  ["one change runs once after the idle time", [0], [800]],
  ["a pause longer than the idle time runs each burst", [0, 100, 1500], [900, 2300]],
  ["steady changes run at the deadline and once after the last", [0, 300, 600, 900, 1200, 1500, 1800, 2100, 2400], [2000, 3200]],
])("%s", (_, times, expected) => {
  expect(changesAt(times)).toEqual(expected);
});

test("a composition keeps the checkpoint pending until flush runs it", () => {
  scheduler.schedule();
  composing = true;
  vi.advanceTimersByTime(5000);
  expect(runs).toEqual([]);
  composing = false;
  scheduler.flush();
  expect(runs).toHaveLength(1);
  // Nothing is pending any more.
  scheduler.flush();
  vi.advanceTimersByTime(5000);
  expect(runs).toHaveLength(1);
});

test("cancel drops the pending checkpoint and both timers", () => {
  scheduler.schedule();
  scheduler.cancel();
  scheduler.flush();
  vi.advanceTimersByTime(5000);
  expect(runs).toEqual([]);
});
