import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { KeptWorker } from "../../../src/page/kept-worker";
import { ScriptedWorker } from "./scripted-worker";

const IDLE_MS = 1_000;
const LIMIT_MS = 500;

beforeEach(() => { vi.useFakeTimers(); });
afterEach(() => { vi.useRealTimers(); });

/** A kept worker whose every started worker the test can answer. */
function kept() {
  const started: ScriptedWorker[] = [];
  const workers = new KeptWorker(() => {
    const worker = new ScriptedWorker();
    started.push(worker);
    return worker;
  }, IDLE_MS);
  const run = (request: unknown, signal?: AbortSignal) =>
    workers.run(request, { signal }, LIMIT_MS).then(
      (result) => ({ result }),
      (error: Error) => ({ error: error.message }),
    );
  return { started, run };
}

test("one worker answers job after job, and is ended once unused for the idle time", async () => {
  const { started, run } = kept();
  const first = run({ job: 1 });
  started[0]!.reply({ done: 1 });
  expect(await first).toEqual({ result: { done: 1 } });
  await vi.advanceTimersByTimeAsync(IDLE_MS - 1);
  const second = run({ job: 2 });
  started[0]!.reply({ done: 2 });
  expect(await second).toEqual({ result: { done: 2 } });
  expect([started.length, started[0]!.posted, started[0]!.terminated]).toEqual([1, [{ job: 1 }, { job: 2 }], 0]);

  await vi.advanceTimersByTimeAsync(IDLE_MS);
  expect(started[0]!.terminated).toBe(1);
  const third = run({ job: 3 });
  started[1]!.reply({ done: 3 });
  expect([await third, started.length]).toEqual([{ result: { done: 3 } }, 2]);
});

test.each([
  ["fails", (worker: ScriptedWorker) => worker.reply({ error: "PDF tables support up to 32 columns." }), "PDF tables support up to 32 columns."],
  ["is cancelled", (_worker: ScriptedWorker, stop: AbortController) => stop.abort(), "Conversion cancelled."],
  ["times out", () => vi.advanceTimersByTimeAsync(LIMIT_MS), "Conversion timed out. Try a smaller document."],
])("a job that %s ends its worker at once, and the next job has a new one", async (_name, end, message) => {
  const { started, run } = kept();
  const warm = run({ job: 0 });
  started[0]!.reply({ done: 0 });
  await warm;
  const stop = new AbortController();
  const ending = run({ job: 1 }, stop.signal);
  await end(started[0]!, stop);
  expect([await ending, started[0]!.terminated]).toEqual([{ error: message }, 1]);
  // A late reply of the ended worker reaches no later job.
  const next = run({ job: 2 });
  started[0]!.reply({ done: 1 });
  started[1]!.reply({ done: 2 });
  expect([await next, started[1]!.posted]).toEqual([{ result: { done: 2 } }, [{ job: 2 }]]);
});

test("a job that comes while the worker is busy gets one of its own, and only one worker is kept", async () => {
  const { started, run } = kept();
  const first = run({ job: 1 });
  const second = run({ job: 2 });
  expect(started.map((worker) => worker.posted)).toEqual([[{ job: 1 }], [{ job: 2 }]]);
  started[1]!.reply({ done: 2 });
  await second;
  started[0]!.reply({ done: 1 });
  await first;
  expect(started.map((worker) => worker.terminated)).toEqual([1, 0]);
  const third = run({ job: 3 });
  started[1]!.reply({ done: 3 });
  expect([await third, started.length]).toEqual([{ result: { done: 3 } }, 2]);
  await vi.advanceTimersByTimeAsync(IDLE_MS);
  expect(started.map((worker) => worker.terminated)).toEqual([1, 1]);
});
