import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../file-page";

let page: Page;
pageForFile((opened) => ({ page } = opened));

interface Job {
  worker: "scripted" | "throws-at-load";
  request?: unknown;
  timeLimitMs?: number;
  /** The signal is aborted before the job starts, or as the first progress text arrives. */
  abort?: "before" | "at-first-progress";
  /** How long to keep listening after the job settled. */
  lingerMs?: number;
}

interface Outcome {
  result?: unknown;
  error?: { name: string; message: string };
  progress: string[];
  posted: number;
  terminated: number;
}

function run(job: Job): Promise<Outcome> {
  return page.evaluate(async (job) => {
    const { runWorker } = await load("/src/page/conversion-runtime.ts");
    const worker = new Worker(`/tests/browser/shell/fixtures/${job.worker}.worker.ts`, { type: "module" });
    const outcome: Outcome = { progress: [], posted: 0, terminated: 0 };
    const post = worker.postMessage.bind(worker);
    const terminate = worker.terminate.bind(worker);
    worker.postMessage = (message: unknown) => { outcome.posted += 1; post(message); };
    worker.terminate = () => { outcome.terminated += 1; terminate(); };
    const controller = new AbortController();
    if (job.abort === "before") controller.abort();
    try {
      outcome.result = await runWorker(
        worker,
        job.request ?? { replies: [] },
        {
          signal: controller.signal,
          progress: (text: string) => {
            outcome.progress.push(text);
            if (job.abort === "at-first-progress") controller.abort();
          },
        },
        job.timeLimitMs,
      );
    } catch (error) {
      outcome.error = { name: (error as Error).name, message: (error as Error).message };
    }
    await new Promise((resolve) => setTimeout(resolve, job.lingerMs ?? 0));
    return outcome;
  }, job);
}

test("progress texts reach the callback in order, then the result settles the job", async () => {
  const replies = [{ progress: "Reading · page 1 of 3" }, { progress: "Reading · page 2 of 3" }, { progress: "Reading · page 3 of 3" }, { bytes: [1, 2, 3], warnings: [] }];
  expect(await run({ worker: "scripted", request: { replies } })).toEqual({
    result: { bytes: [1, 2, 3], warnings: [] },
    progress: ["Reading · page 1 of 3", "Reading · page 2 of 3", "Reading · page 3 of 3"],
    posted: 1,
    terminated: 1,
  });
});

test("the first settlement wins: replies after the result are ignored", async () => {
  const replies = [{ progress: "" }, { error: "too late" }, { progress: "too late" }];
  expect(await run({ worker: "scripted", request: { replies, delayMs: 20 }, lingerMs: 150 })).toEqual({
    result: { progress: "" },
    progress: [],
    posted: 1,
    terminated: 1,
  });
});

test("an error reply fails the job with its text", async () => {
  const outcome = await run({ worker: "scripted", request: { replies: [{ progress: "Working" }, { error: "Output exceeds 16 MiB." }] } });
  expect(outcome).toMatchObject({ error: { message: "Output exceeds 16 MiB." }, progress: ["Working"], terminated: 1 });
});

test("a worker that would reply after the time limit has already timed out and is terminated", async () => {
  // Far past the limit, so that a busy page cannot see the reply first.
  const request = { replies: [{ progress: "late" }, { value: "late" }], delayMs: 2_000 };
  expect(await run({ worker: "scripted", request, timeLimitMs: 50 })).toEqual({
    error: { name: "Error", message: "Conversion timed out. Try a smaller document." },
    progress: [],
    posted: 1,
    terminated: 1,
  });
});

test("a worker that throws at load fails with the fixed sentence", async () => {
  expect(await run({ worker: "throws-at-load" })).toMatchObject({
    error: { message: "Conversion failed. Try another document." },
    terminated: 1,
  });
});

test("an already aborted signal posts nothing and cancels", async () => {
  expect(await run({ worker: "scripted", request: { replies: [{ value: 1 }] }, abort: "before" })).toEqual({
    error: { name: "AbortError", message: "Conversion cancelled." },
    progress: [],
    posted: 0,
    terminated: 1,
  });
});

test("an abort during the job cancels it and later replies are ignored", async () => {
  const request = { replies: [{ progress: "first" }, { progress: "second" }, { value: 1 }], delayMs: 30 };
  expect(await run({ worker: "scripted", request, abort: "at-first-progress", lingerMs: 200 })).toEqual({
    error: { name: "AbortError", message: "Conversion cancelled." },
    progress: ["first"],
    posted: 1,
    terminated: 1,
  });
});
