import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { runWorker } from "../../../src/shell/conversion-runtime";

/** A worker whose replies the test sends by hand, even after it was terminated. */
class ScriptedWorker extends EventTarget {
  posted: unknown[] = [];
  terminated = 0;
  postMessage(message: unknown): void { this.posted.push(message); }
  terminate(): void { this.terminated += 1; }
  reply(data: unknown): void { this.dispatchEvent(new MessageEvent("message", { data })); }
}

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
