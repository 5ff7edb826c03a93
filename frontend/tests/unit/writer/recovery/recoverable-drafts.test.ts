import { describe, expect, test } from "vitest";
import { recoverableDrafts, recoveredName } from "../../../../src/writer/recovery/recoverable-drafts";

describe("recoverableDrafts", () => {
  test("keeps other pages' well-formed drafts, newest first; an unusable time sorts as the oldest", () => {
    const records = [
      { id: "a", name: "a.md", text: "A", updatedAt: 2000 },
      { id: "mine", name: "own.md", text: "own", updatedAt: 9000 },
      { id: "nan", name: "nan.md", text: "N", updatedAt: Number.NaN },
      { id: "b", name: "b.md", text: "B", updatedAt: 3000 },
      { id: "text", name: "t.md", text: "T", updatedAt: "5000" },
      { id: "broken", name: "x.md", text: 42, updatedAt: 8000 },
      { id: "noname", text: "y", updatedAt: 8000 },
      null,
      "draft",
      { id: "c", name: "c.md", text: "", updatedAt: 1000 },
    ];
    expect(recoverableDrafts(records, "mine").map((record) => record.id)).toEqual(["b", "a", "c", "nan", "text"]);
  });
});

test.each([
  ["notes.md", "notes-recovered.md"],
  ["notes", "notes-recovered.md"],
  ["archive.tar.gz", "archive.tar-recovered.md"],
  ["notes.", "notes.-recovered.md"],
  [".profile", "-recovered.md"],
  ["Untitled.md", "Untitled-recovered.md"],
])("recoveredName(%j) is %j", (name, expected) => {
  expect(recoveredName(name)).toBe(expected);
});
