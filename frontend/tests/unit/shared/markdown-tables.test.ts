import { describe, expect, test } from "vitest";
import { findTableAt, parseTableRow, tabularToTable, writeTable } from "../../../src/shared/markdown-tables";
import { FenceScanner } from "../../../src/shared/fence-scanner";
import { createMarkdown } from "../../../src/shared/markdown-factory";

const md = createMarkdown();

/** The cells markdown-it sees in a rendered table: one array per row, header first. */
function renderedCells(markdown: string): string[][] {
  const rows: string[][] = [];
  for (const token of md.parse(markdown, {})) {
    if (token.type === "tr_open") rows.push([]);
    if (token.type === "inline" && rows.length > 0) rows[rows.length - 1]!.push(md.renderInline(token.content));
  }
  return rows;
}

describe("parseTableRow", () => {
  test.each([
    ["| a | b |", ["a", "b"]],
    ["a|b", ["a", "b"]],
    ["  | a |  ", ["a"]],
    ["| a | |", ["a", ""]],
    ["|", [""]],
    ["| a \\| b |", ["a | b"]],
    ["| a \\|", ["a |"]],
    ["| `a|b` | c |", ["`a|b`", "c"]],
    ["| `` a`|`b `` | c |", ["`` a`|`b ``", "c"]],
    ["| `a \\| b` |", ["`a | b`"]],
    ["| ` a | b", ["` a | b"]],
  ])("%j", (line, cells) => {
    expect(parseTableRow(line)).toEqual(cells);
  });
});

describe("FenceScanner", () => {
  test.each([
    ["a longer fence is not closed by a shorter one", ["````", "# in", "```", "````", "# out"], [true, true, true, true, false]],
    ["tildes do not close backticks", ["```", "~~~", "```", "x"], [true, true, true, false]],
    ["up to three leading blanks", ["   ```", "x", " ```", "x"], [true, true, true, false]],
    ["four leading blanks are no fence", ["    ```", "x"], [false, false]],
    ["two backticks are no fence", ["``", "x"], [false, false]],
    ["a closing run may carry text", ["~~~ js", "x", "~~~~ end", "x"], [true, true, true, false]],
  ])("%s", (_, lines, code) => {
    const scanner = new FenceScanner();
    expect(lines.map((line) => scanner.isCode(line))).toEqual(code);
  });
});

describe("findTableAt", () => {
  const text = [
    "Intro", //                      1
    "", //                           2
    "| Name | Qty | Note |", //      3
    "| :--- | ---: | --- |", //     4
    "| a | 1 |", //                  5
    "| b \\| c | 2 | x | extra |", // 6
    "", //                           7
    "````", //                       8
    "| in | fence |", //             9
    "| --- | --- |", //             10
    "```", //                       11
    "````", //                      12
    "| x | y |", //                 13
    "| - | --- |", //               14
  ].join("\n");

  test.each([3, 4, 5, 6])("the table is found from line %i", (line) => {
    const table = findTableAt(text, line)!;
    expect(text.slice(table.from, table.to)).toBe(table.source);
    expect(table.source.split("\n")).toHaveLength(4);
    expect(table.source.startsWith("| Name")).toBe(true);
    expect(table.source.endsWith("extra |")).toBe(true);
    expect(table.rows).toEqual([
      ["Name", "Qty", "Note", ""],
      ["a", "1", "", ""],
      ["b | c", "2", "x", "extra"],
    ]);
    expect(table.align).toEqual([":---", "---:", "---", "---"]);
  });

  test.each([
    ["the blank line after it", 7],
    ["a table inside a fence of four backticks that three do not close", 9],
    ["a delimiter row with a short cell", 13],
    ["text above", 1],
    ["past the end", 99],
  ])("nothing on %s", (_, line) => {
    expect(findTableAt(text, line)).toBeNull();
  });

  test("a table whose header is the last body line of another is found", () => {
    const doc = "| a |\n| --- |\n| b |\n---\n| c |";
    expect(findTableAt(doc, 5)?.rows).toEqual([["b"], ["c"]]);
    expect(findTableAt(doc, 1)?.rows).toEqual([["a"], ["b"]]);
  });

  test("what it reads writes back to the same table", () => {
    const doc = "| `a|b` | c \\| d |\n| :---: | --- |\n| 1 | 2 |";
    const table = findTableAt(doc, 2)!;
    const written = writeTable(table.rows, table.align);
    expect(findTableAt(written, 1)?.rows).toEqual(table.rows);
    // Written back, the pipe in the code span is escaped, so the renderer keeps it in its cell.
    expect(renderedCells(written)).toEqual([["<code>a|b</code>", "c | d"], ["1", "2"]]);
  });
});

describe("writeTable", () => {
  test("cuts and pads rows to the header and keeps only valid alignments", () => {
    const written = writeTable([["h1", "h2", "h3"], ["a", "b", "c", "dropped"], ["only"]], [":---:", "left", "---:"]);
    expect(written).toBe(
      "| h1 | h2 | h3 |\n| :---: | --- | ---: |\n| a | b | c |\n| only |  |  |",
    );
    const styles = md.parse(written, {}).filter((t) => t.type === "th_open").map((t) => t.attrGet("style"));
    expect(styles).toEqual(["text-align:center", null, "text-align:right"]);
  });

  test.each([
    ["a|b", "a|b"],
    ["one\ntwo", "one&lt;br&gt;two"],
    ["one\r\ntwo", "one&lt;br&gt;two"],
    ["one\rtwo", "one&lt;br&gt;two"],
    ["`x|y`", "<code>x|y</code>"],
  ])("cell %j stays one cell", (cell, rendered) => {
    const written = writeTable([["h", "k"], [cell, "z"]]);
    expect(written.split("\n")).toHaveLength(3);
    expect(renderedCells(written)).toEqual([["h", "k"], [rendered, "z"]]);
  });

  test.each([[[]], [[[]]]])("%j has no header to write", (rows) => {
    expect(() => writeTable(rows)).toThrow("A table needs a header and at least one column.");
  });
});

describe("tabularToTable", () => {
  const grid = (rows: number, columns: number) =>
    Array.from({ length: rows }, (_, r) => Array.from({ length: columns }, (_, c) => `r${r}c${c}`).join("\t")).join("\n");

  test("two lines of three cells make a three-column table headed by the first line", () => {
    const table = tabularToTable("Name\tQty\tNote\nPen\t2\tblue\n")!;
    expect(renderedCells(table)).toEqual([["Name", "Qty", "Note"], ["Pen", "2", "blue"]]);
  });

  test.each([
    ["an empty last cell", "a\tb\nc\t\n", [["a", "b"], ["c", ""]]],
    ["CR LF line endings", "a\tb\r\nc\td\r\n", [["a", "b"], ["c", "d"]]],
    ["lone CR line endings", "a\tb\rc\td\r", [["a", "b"], ["c", "d"]]],
    ["50 columns", grid(2, 50), null],
    ["1,000 lines", grid(1000, 2), null],
  ])("%s make a table", (_, text, rows) => {
    const table = tabularToTable(text);
    expect(table).not.toBeNull();
    if (rows) expect(renderedCells(table!)).toEqual(rows);
  });

  test.each([
    ["one line", "a\tb\tc"],
    ["lines of 2 and 3 cells", "a\tb\nc\td\te"],
    ["51 columns", grid(2, 51)],
    ["1,001 lines", grid(1001, 2)],
    ["no tab", "a b\nc d"],
    ["over 500,000 characters", `a\t${"b".repeat(250_000)}\nc\t${"d".repeat(250_000)}`],
  ])("%s stay plain text", (_, text) => {
    expect(tabularToTable(text)).toBeNull();
  });

  test("500,000 characters still make a table", () => {
    const text = `a\t${"b".repeat(249_996)}\nc\t${"d".repeat(249_999)}`;
    expect(text.length).toBe(500_000);
    expect(tabularToTable(text)).not.toBeNull();
  });
});
