// The run loop against fakes of import, export and the native write that keep the contracts
// of the real ones: each rejects with the cancellation error once its signal aborts.
import { afterEach, describe, expect, test, vi } from "vitest";
import { ConversionBatch, NOT_CONVERTED, ROW_TIME_LIMIT_MS, STOPPED, type BatchNeeds } from "../../../src/convert/batch-run";
import { makeItems, summaryParts, type ConversionItem } from "../../../src/convert/conversion-items";
import { cancellationError } from "../../../src/page/conversion-runtime";
import type { ExportRecord, ExportResult, OutputFormat } from "../../../src/shared/export-records";
import type { ImportOptions, Source } from "../../../src/shared/source";

const UNREADABLE = "Could not read this file. Check its size, format and permissions.";
const text = (name: string, body: string): Source => ({ name, kind: "md", text: body, bytes: null, error: null });
const unreadable = (name: string): Source => ({ name, kind: "unknown", text: null, bytes: null, error: UNREADABLE });

/** Settles when `signal` aborts, as a worker job does. */
const abortable = <T>(signal: AbortSignal | undefined, work: Promise<T>) =>
  new Promise<T>((resolve, reject) => {
    signal?.addEventListener("abort", () => reject(cancellationError()), { once: true });
    work.then(resolve, reject);
  });

interface Fakes extends BatchNeeds {
  imports: string[];
  exports: string[];
  writes: { name: string; format: string; text: string }[];
  history: ExportRecord[];
}

function fakes(overrides: Partial<BatchNeeds> = {}): Fakes {
  const made: Fakes = {
    imports: [],
    exports: [],
    writes: [],
    history: [],
    async importSource(source: Source, options: ImportOptions) {
      made.imports.push(source.name);
      if (source.error) throw new Error(source.error);
      options.progress?.("Reading…");
      if (source.name.startsWith("notice")) options.notice?.("Layout was simplified.");
      return source.text!;
    },
    async exportSource(markdown: string, format: OutputFormat): Promise<ExportResult> {
      made.exports.push(format);
      if (format === "xlsx") throw new Error("This format cannot be exported yet. Choose another format.");
      const bytes = new TextEncoder().encode(`${format}:${markdown}`);
      return format === "pdf" ? { bytes, warnings: ["Math kept as text."], pageCount: 3 } : { bytes, warnings: [] };
    },
    async writeOutput(name: string, format: OutputFormat, bytes: Uint8Array) {
      made.writes.push({ name, format, text: new TextDecoder().decode(bytes) });
      return `/out/${name.replace(/\.[^.]*$/, "")}-converted.${format}`;
    },
    onHistory: (record) => made.history.push(record),
    changed: () => {},
    store: () => {},
    ...overrides,
  };
  return made;
}

const states = (items: ConversionItem[]) => items.map((item) => `${item.status}: ${item.message}`);

afterEach(() => {
  vi.useRealTimers();
});

describe("a run", () => {
  test("imports each source once, writes every output and records it in the history", async () => {
    const needs = fakes();
    const sources = [text("a.md", "# A"), text("notice.md", "# N")];
    const items = makeItems(sources, ["md", "pdf"], "2026-01-01T00:00:00.000Z");
    await new ConversionBatch(needs).run(items, sources, "eng", false);

    expect(needs.imports).toEqual(["a.md", "notice.md"]);
    expect(needs.writes.map((write) => `${write.name} ${write.format} ${write.text}`)).toEqual([
      "a.md md md:# A", "a.md pdf pdf:# A", "notice.md md md:# N", "notice.md pdf pdf:# N",
    ]);
    expect(states(items)).toEqual([
      "Completed: Converted with simplified formatting.",
      "Completed: Math kept as text.",
      "Completed: Layout was simplified.",
      "Completed: Layout was simplified. Math kept as text.",
    ]);
    expect(items[1]).toMatchObject({ path: "/out/a-converted.pdf", bytes: 7, pageCount: 3 });
    expect(items[0]!.pageCount).toBeUndefined();
    expect(items[0]!.time).not.toBe("2026-01-01T00:00:00.000Z");
    expect(needs.history.map((record) => Object.keys(record))).toEqual([
      ["path", "format", "createdAt", "warnings", "bytes"],
      ["path", "format", "createdAt", "warnings", "bytes", "pageCount"],
      ["path", "format", "createdAt", "warnings", "bytes"],
      ["path", "format", "createdAt", "warnings", "bytes", "pageCount"],
    ]);
    expect(needs.history[3]).toMatchObject({ path: "/out/notice-converted.pdf", format: "pdf", warnings: ["Layout was simplified.", "Math kept as text."], bytes: 7 });
  });

  test("an unreadable source and a format without a writer fail their own rows only; a failed import is tried again", async () => {
    const needs = fakes();
    const sources = [unreadable("gone.pdf"), text("a.md", "# A")];
    const items = makeItems(sources, ["md", "xlsx"], "t");
    await new ConversionBatch(needs).run(items, sources, "eng", false);
    expect(states(items)).toEqual([
      `Failed: ${UNREADABLE}`,
      `Failed: ${UNREADABLE}`,
      "Completed: Converted with simplified formatting.",
      "Failed: This format cannot be exported yet. Choose another format.",
    ]);
    expect(needs.imports).toEqual(["gone.pdf", "gone.pdf", "a.md"]);
    expect(items[1]!.path).toBeUndefined();
    expect(summaryParts(items)).toEqual({ completed: "1 completed", failed: { count: 3, text: "3 failed" }, cancelled: "0 cancelled" });
  });

  test("a write that is refused, or that names no file, is a failure", async () => {
    const replies: (() => Promise<unknown>)[] = [
      () => Promise.reject("An output with that name already exists. Choose another folder."),
      () => Promise.resolve(null),
    ];
    const needs = fakes({ writeOutput: () => replies.shift()!() });
    const sources = [text("a.md", "# A")];
    const items = makeItems(sources, ["md", "txt"], "t");
    await new ConversionBatch(needs).run(items, sources, "eng", false);
    expect(states(items)).toEqual([
      "Failed: An output with that name already exists. Choose another folder.",
      "Failed: Output could not be saved.",
    ]);
    expect(needs.history).toEqual([]);
  });
});

describe("Stop and Retry", () => {
  test("Stop during the second of five rows ends that row at once and converts nothing after it; Retry runs the rest", async () => {
    let batch: ConversionBatch;
    let exportSignal: AbortSignal | undefined;
    const needs = fakes();
    const plain = needs.exportSource;
    needs.exportSource = (markdown, format, options) => {
      if (needs.exports.length === 1) {
        exportSignal = options.signal;
        needs.exports.push(format);
        queueMicrotask(() => batch.stop());
        // A writer that never answers: only the abort can end it.
        return abortable(options.signal, new Promise<ExportResult>(() => {}));
      }
      return plain(markdown, format, options);
    };
    batch = new ConversionBatch(needs);
    const sources = [text("a.md", "# A")];
    const items = makeItems(sources, ["md", "txt", "html", "docx", "pdf"], "t");
    await batch.run(items, sources, "eng", false);

    expect(exportSignal?.aborted).toBe(true);
    expect(states(items)).toEqual([
      "Completed: Converted with simplified formatting.",
      `Cancelled: ${STOPPED}`,
      `Cancelled: ${NOT_CONVERTED}`,
      `Cancelled: ${NOT_CONVERTED}`,
      `Cancelled: ${NOT_CONVERTED}`,
    ]);
    expect(needs.writes).toHaveLength(1);
    expect(summaryParts(items)).toEqual({ completed: "1 completed", failed: { count: 0, text: "0 failed" }, cancelled: "4 cancelled" });
    expect(batch.running).toBe(false);
    expect(batch.stop()).toBe(false);

    const firstTime = items[0]!.time;
    await batch.run(items, sources, "eng", true);
    expect(needs.writes.map((write) => write.format)).toEqual(["md", "txt", "html", "docx", "pdf"]);
    expect(items[0]!.time).toBe(firstTime);
    expect(summaryParts(items)).toEqual({ completed: "5 completed", failed: { count: 0, text: "0 failed" }, cancelled: "0 cancelled" });
  });

  test("a stop that comes as the writer finishes writes nothing; one that comes during the write keeps the written file", async () => {
    let batch: ConversionBatch;
    const needs = fakes();
    const plain = needs.exportSource;
    needs.exportSource = async (markdown, format, options) => {
      const result = await plain(markdown, format, options);
      batch.stop();
      return result;
    };
    batch = new ConversionBatch(needs);
    const sources = [text("a.md", "# A")];
    const items = makeItems(sources, ["md", "txt"], "t");
    await batch.run(items, sources, "eng", false);
    expect(states(items)).toEqual([`Cancelled: ${STOPPED}`, `Cancelled: ${NOT_CONVERTED}`]);
    expect(needs.writes).toEqual([]);

    const writing = fakes();
    const write = writing.writeOutput;
    writing.writeOutput = async (name, format, bytes) => {
      batch.stop();
      return write(name, format, bytes);
    };
    batch = new ConversionBatch(writing);
    await batch.run(items, sources, "eng", false);
    expect(states(items)).toEqual(["Completed: Converted with simplified formatting.", `Cancelled: ${NOT_CONVERTED}`]);
    expect(writing.history.map((record) => record.path)).toEqual(["/out/a-converted.md"]);
  });

  test("a row that runs past its time limit is cancelled and the next row starts", async () => {
    vi.useFakeTimers();
    const needs = fakes();
    const plain = needs.importSource;
    // An import that looks at its signal only when it is done, and is never done.
    needs.importSource = (source, options) =>
      source.name === "slow.md" ? new Promise<string>(() => {}) : plain(source, options);
    const sources = [text("slow.md", "# S"), text("b.md", "# B")];
    const items = makeItems(sources, ["md"], "t");
    const run = new ConversionBatch(needs).run(items, sources, "eng", false);
    await vi.advanceTimersByTimeAsync(ROW_TIME_LIMIT_MS - 1);
    expect(items[0]!.status).toBe("Reading");
    await vi.advanceTimersByTimeAsync(1);
    await run;
    expect(states(items)).toEqual([`Cancelled: ${STOPPED}`, "Completed: Converted with simplified formatting."]);
  });
});
