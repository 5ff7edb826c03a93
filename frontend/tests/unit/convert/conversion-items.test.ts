import { describe, expect, test } from "vitest";
import {
  ACTIVITY_KEY,
  batchProgress,
  conversionReport,
  makeItems,
  readStoredItems,
  type ConversionItem,
  type ConversionStatus,
} from "../../../src/convert/conversion-items";
import type { Source } from "../../../src/shared/source";

const storage = (text: string | null) => ({ getItem: (key: string) => (key === ACTIVITY_KEY ? text : null) });
const row = (status: string, extra: object = {}) => ({ name: "a.md", sourceIndex: 0, format: "md", status, time: "t", message: "", ...extra });

describe("the stored activity list", () => {
  test.each([
    ["nothing stored", null],
    ["broken text", "[{"],
    ["an object", '{"name":"a.md","status":"Completed"}'],
    ["a text", '"rows"'],
  ])("%s reads as no rows", (_, text) => {
    expect(readStoredItems(storage(text))).toEqual([]);
  });

  test("keeps the first 100 entries that have a text name and status; rows under way read as Interrupted", () => {
    const stored = [
      row("Queued"), row("Reading"), row("Converting"), row("Saving"),
      row("Completed", { path: "/out/a-converted.md", bytes: 3 }), row("Failed", { time: 5 }),
      { name: 1, status: "Completed" }, { name: "x" }, null, "row", [row("Completed")],
      ...Array.from({ length: 150 }, (_, i) => row("Cancelled", { name: `r${i}.md` })),
    ];
    const read = readStoredItems(storage(JSON.stringify(stored)));
    // 100 entries are looked at, of which 5 are not rows.
    expect(read).toHaveLength(95);
    expect(read.slice(0, 4).map((item) => item.status)).toEqual(["Interrupted", "Interrupted", "Interrupted", "Interrupted"]);
    expect(Object.keys(read[0]!)).toEqual(["name", "sourceIndex", "format", "status", "time", "message"]);
    expect(read[4]).toEqual(row("Completed", { path: "/out/a-converted.md", bytes: 3 }));
    expect(read[5]).toEqual(row("Failed", { time: 5 }));
    expect(read.at(-1)!.name).toBe("r88.md");
  });
});

test("rows follow the sources in pick order, each with the chosen formats in order; a read error shows at once", () => {
  const sources: Source[] = [
    { name: "report.pdf", kind: "pdf", text: null, bytes: [1], error: null },
    { name: "gone.docx", kind: "unknown", text: null, bytes: null, error: "Could not read this file. Check its size, format and permissions." },
  ];
  const items = makeItems(sources, ["docx", "md", "pdf"], "2026-01-02T03:04:05.000Z");
  expect(items.map((item) => `${item.name}:${item.sourceIndex}:${item.format}:${item.status}`)).toEqual([
    "report.pdf:0:docx:Queued", "report.pdf:0:md:Queued", "report.pdf:0:pdf:Queued",
    "gone.docx:1:docx:Queued", "gone.docx:1:md:Queued", "gone.docx:1:pdf:Queued",
  ]);
  expect(items[0]!.message).toBe("");
  expect(items[3]!.message).toBe("Could not read this file. Check its size, format and permissions.");
  expect(Object.keys(items[0]!)).toEqual(["name", "sourceIndex", "format", "status", "time", "message"]);
  expect(makeItems([], ["md"], "t")).toEqual([]);
});

test.each<[string, ConversionStatus[], number, string | undefined]>([
  ["no rows", [], 0, undefined],
  ["all queued", ["Queued", "Queued"], 0, undefined],
  ["one finished, the next reading", ["Completed", "Reading", "Queued", "Queued"], 1.15 / 4, "Reading"],
  ["converting", ["Failed", "Converting"], 1.5 / 2, "Converting"],
  ["saving after a cancelled row", ["Cancelled", "Interrupted", "Saving", "Queued"], 2.9 / 4, "Saving"],
  ["all finished", ["Completed", "Failed", "Cancelled", "Interrupted"], 1, undefined],
  // Stored statuses that name an object's own members are neither active nor finished.
  ["statuses named like object members", ["constructor", "toString", "__proto__", "Completed"] as ConversionStatus[], 1 / 4, undefined],
])("progress: %s", (_, statuses, value, active) => {
  const progress = batchProgress(statuses.map((status) => row(status) as ConversionItem));
  expect(progress.value).toBeCloseTo(value, 10);
  expect(progress.active?.status).toBe(active);
});

test("the report holds the whole list under its fixed keys, indented by two spaces, absent members left out", () => {
  const items = [row("Completed", { path: "/out/a-converted.pdf", bytes: 2048, pageCount: 2 }), row("Failed")] as ConversionItem[];
  delete (items[1] as Partial<ConversionItem>).time;
  const text = conversionReport(items, "2026-01-02T03:04:05.000Z");
  expect(text.split("\n")[1]).toBe('  "version": 1,');
  const report = JSON.parse(text);
  expect(Object.keys(report)).toEqual(["version", "createdAt", "mapping", "items"]);
  expect(report.mapping).toBe("Text/table conversion with simplified layout; review OCR results.");
  expect(Object.keys(report.items[0])).toEqual(["name", "sourceIndex", "format", "status", "time", "message", "path", "bytes", "pageCount"]);
  expect(Object.keys(report.items[1])).toEqual(["name", "sourceIndex", "format", "status", "message"]);
});
