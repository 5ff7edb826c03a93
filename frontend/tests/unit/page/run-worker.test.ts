import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { runWorker } from "../../../src/page/conversion-runtime";
import { ScriptedWorker } from "./scripted-worker";

beforeEach(() => { vi.useFakeTimers(); });
afterEach(() => { vi.useRealTimers(); });

function start(timeLimitMs?: number) {
  const worker = new ScriptedWorker();
  const progress: string[] = [];
  const outcome = runWorker(worker, { job: 1 }, { progress: (text) => progress.push(text) }, timeLimitMs).then(
    (result) => ({ result }),
    (error: Error) => ({ error: error.message }),
  );
  return { worker, progress, outcome };
}

test("replies that come after the time limit change nothing", async () => {
  const { worker, progress, outcome } = start(50);
  await vi.advanceTimersByTimeAsync(50);
  worker.reply({ progress: "late" });
  worker.reply({ value: "late" });
  worker.reply({ error: "late" });
  expect(await outcome).toEqual({ error: "Conversion timed out. Try a smaller document." });
  expect([progress, worker.posted, worker.terminated]).toEqual([[], [{ job: 1 }], 1]);
});

test("without a time limit of its own a job has 120,000 ms", async () => {
  const { worker, outcome } = start();
  await vi.advanceTimersByTimeAsync(119_999);
  expect(worker.terminated).toBe(0);
  await vi.advanceTimersByTimeAsync(1);
  expect(await outcome).toEqual({ error: "Conversion timed out. Try a smaller document." });
  expect(worker.terminated).toBe(1);
});

test("a result stops the clock", async () => {
  const { worker, outcome } = start(50);
  worker.reply({ value: 7 });
  await vi.advanceTimersByTimeAsync(1_000);
  expect(await outcome).toEqual({ result: { value: 7 } });
  expect(worker.terminated).toBe(1);
  expect(vi.getTimerCount()).toBe(0);
});

test("a request that cannot be posted fails the job and ends the worker at once", async () => {
  const worker = new ScriptedWorker();
  worker.postMessage = () => { throw new DOMException("could not be cloned", "DataCloneError"); };
  const outcome = runWorker(worker, { job: () => 1 }, {}, 50).catch((error: DOMException) => error.name);
  expect(await outcome).toBe("DataCloneError");
  expect([worker.terminated, vi.getTimerCount()]).toEqual([1, 0]);
});

test("a kept worker outlives its result, but never a failure, a time limit or a cancellation", async () => {
  const kept = (run: (worker: ScriptedWorker, abort: AbortController) => void, timeLimitMs = 50) => {
    const worker = new ScriptedWorker();
    const abort = new AbortController();
    const outcome = runWorker(worker, { job: 1 }, { signal: abort.signal, keepWorker: true }, timeLimitMs).then(
      (result) => ({ result }),
      (error: Error) => ({ error: error.message }),
    );
    run(worker, abort);
    return { worker, outcome };
  };
  const result = kept((worker) => worker.reply({ value: 1 }));
  const failure = kept((worker) => worker.reply({ error: "no" }));
  const cancelled = kept((_, abort) => abort.abort());
  const late = kept(() => undefined);
  await vi.advanceTimersByTimeAsync(50);
  expect(await result.outcome).toEqual({ result: { value: 1 } });
  expect(await failure.outcome).toEqual({ error: "no" });
  expect(await cancelled.outcome).toEqual({ error: "Conversion cancelled." });
  expect(await late.outcome).toEqual({ error: "Conversion timed out. Try a smaller document." });
  expect([result, failure, cancelled, late].map(({ worker }) => worker.terminated)).toEqual([0, 1, 1, 1]);
  // The kept worker's next job hears only its own replies.
  const next = runWorker(result.worker, { job: 2 }, { keepWorker: true }, 50);
  result.worker.reply({ value: 2 });
  expect(await next).toEqual({ value: 2 });
});
