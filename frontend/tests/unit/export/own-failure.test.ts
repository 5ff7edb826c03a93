import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { answerExportJobs, type WorkerScope } from "../../../src/export/export-answers";
import { ownFailure } from "../../../src/export/own-failure";
import { errorText } from "../../../src/page/conversion-runtime";

const FAILED = "Conversion failed. Try another document.";

describe("what a failed export says", () => {
  test.each([
    ["a sentence of ours", new Error("DOCX export supports up to 9 nested list levels."), "DOCX export supports up to 9 nested list levels."],
    ["a cancellation", new DOMException("Conversion cancelled.", "AbortError"), "Conversion cancelled."],
    ["a fault of the engine", new TypeError("undefined is not an object (evaluating 'e.level')"), FAILED],
    ["a runaway recursion", new RangeError("Maximum call stack size exceeded."), FAILED],
    ["a chunk that failed to load", new TypeError("Importing a module script failed."), FAILED],
    ["a value that cannot be copied", new DOMException("The object can not be cloned.", "DataCloneError"), FAILED],
    ["a thrown text", "boom", FAILED],
    ["an error without words", new Error(" "), FAILED],
  ])("%s", (_name, failure, shown) => {
    expect(errorText(ownFailure(failure))).toBe(shown);
    // The fault behind the one sentence stays findable in the console.
    if (shown === FAILED) expect(logged).toHaveBeenCalledWith("Export failed:", failure);
    else expect(logged).not.toHaveBeenCalled();
  });
});

let logged: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => logged.mockRestore());

describe("an export worker's one answer", () => {
  /** A worker scope that hands one request to the job and keeps what is posted back. */
  async function answerOf(job: () => Promise<{ bytes: Uint8Array; warnings: string[] }>) {
    let listener: ((event: MessageEvent) => void) | undefined;
    const posted: { message: unknown; options?: StructuredSerializeOptions }[] = [];
    const scope: WorkerScope = {
      addEventListener: (_type, handler) => {
        listener = handler;
      },
      postMessage: (message, options) => posted.push({ message, options }),
    };
    answerExportJobs(job, [], scope);
    listener!(new MessageEvent("message", { data: { text: "x", format: "docx", paper: "A4" } }));
    await expect.poll(() => posted.length).toBe(1);
    return posted[0]!;
  }

  test("a result goes with its bytes transferred", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const { message, options } = await answerOf(async () => ({ bytes, warnings: ["w"] }));
    expect(message).toEqual({ bytes, warnings: ["w"] });
    expect(options?.transfer).toEqual([bytes.buffer]);
  });

  test("a writer's sentence is the answer; an exception of the engine answers the failure sentence", async () => {
    expect((await answerOf(async () => Promise.reject(new Error("PDF tables support up to 32 columns.")))).message).toEqual({
      error: "Error: PDF tables support up to 32 columns.",
    });
    expect((await answerOf(async () => Promise.reject(new TypeError("undefined is not an object (evaluating 'e.level')")))).message).toEqual({
      error: `Error: ${FAILED}`,
    });
  });
});
