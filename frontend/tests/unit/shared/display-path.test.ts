import { expect, test } from "vitest";
import { displayPath } from "../../../src/shared/display-path";

test("extended-length prefixes are dropped; every other path is shown as it is", () => {
  const cases: [string, string][] = [
    ["\\\\?\\UNC\\server\\share\\a.pdf", "\\\\server\\share\\a.pdf"],
    ["\\\\?\\C:\\Users\\a.pdf", "C:\\Users\\a.pdf"],
    ["\\\\?\\d:\\a.pdf", "d:\\a.pdf"],
    ["\\\\?\\1:\\a.pdf", "\\\\?\\1:\\a.pdf"],
    ["\\\\?\\unc\\server\\a.pdf", "\\\\?\\unc\\server\\a.pdf"],
    ["/home/me/notes-export.pdf", "/home/me/notes-export.pdf"],
    ["", ""],
  ];
  for (const [path, shown] of cases) expect(displayPath(path), path).toBe(shown);
});
