import { describe, expect, test } from "vitest";
import { cancellationError, errorText, throwIfAborted } from "../../../src/page/conversion-runtime";

const FALLBACK = "This operation could not be completed. Try again.";

describe("errorText", () => {
  test.each<[string, unknown, string]>([
    ["the cancellation error", cancellationError(), "Conversion cancelled."],
    ["any AbortError DOMException", new DOMException("The user aborted a request.", "AbortError"), "Conversion cancelled."],
    ["a DOMException of another name keeps its message", new DOMException("Quota exceeded", "QuotaExceededError"), "Quota exceeded"],
    ["a repeated prefix", new Error("Error: Error: Output exceeds 16 MiB."), "Output exceeds 16 MiB."],
    ["a mixed run of prefixes", new Error("TypeError: DOMException:AbortError:  Error:\tBad input. "), "Bad input."],
    ["a prefix only in the middle stays", new Error("Reading failed. Error: disk"), "Reading failed. Error: disk"],
    ["prefixes are case-sensitive", "error: lower case", "error: lower case"],
    ["a prefix and nothing else", new Error("TypeError:"), FALLBACK],
    ["a plain text, trimmed", "  Choose up to 8 files.\n", "Choose up to 8 files."],
    ["an empty message", new Error(""), FALLBACK],
    ["a value that is neither an error nor a text", { message: "not an error object" }, FALLBACK],
    ["nothing at all", undefined, FALLBACK],
    ["a number", 42, FALLBACK],
  ])("%s", (_case, failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});

describe("cancellation", () => {
  test("the cancellation error is a fresh AbortError each time", () => {
    const first = cancellationError();
    expect(first).toBeInstanceOf(DOMException);
    expect([first.name, first.message]).toEqual(["AbortError", "Conversion cancelled."]);
    expect(cancellationError()).not.toBe(first);
  });

  test("throwIfAborted throws only for an aborted signal", () => {
    const controller = new AbortController();
    expect(() => throwIfAborted()).not.toThrow();
    expect(() => throwIfAborted(controller.signal)).not.toThrow();
    controller.abort();
    expect(() => throwIfAborted(controller.signal)).toThrow(expect.objectContaining({ name: "AbortError", message: "Conversion cancelled." }));
  });
});
