// Spreadsheet numbers as the spreadsheet shows them.
import { expect, test } from "vitest";
import { formatNumber, numberFormat } from "../../../src/import/office/number-format";

test.each<[string, number, string, boolean, string]>([
  ["45292", 14, "", false, "2024-01-01"],
  ["45292.5", 14, "", false, "2024-01-01 12:00:00"],
  ["45292.5", 20, "", false, "12:00:00"],
  ["45292", 22, "", false, "2024-01-01 00:00:00"],
  ["59", 14, "", false, "1900-02-28"],
  // The 1900 system counts a 29 February 1900, as spreadsheet programs show it.
  ["60", 14, "", false, "1900-02-29"],
  ["60.25", 14, "", false, "1900-02-29 06:00:00"],
  ["60.25", 20, "", false, "06:00:00"],
  ["61", 14, "", false, "1900-03-01"],
  ["0", 14, "", true, "1904-01-01"],
  ["1.5", 14, "", true, "1904-01-02 12:00:00"],
  ["45306", 165, "yyyy\\-mm\\-dd", false, "2024-01-15"],
  ["0.75", 166, "hh:mm", false, "18:00:00"],
  ["45292", 167, 'dd" days"', false, "2024-01-01"],
  ["45292", 168, '"hours: "0', false, "45292"],
  ["45292", 169, "[Red]0", false, "45292"],
  ["2958466", 14, "", false, "2958466"],
  ["-1", 14, "", false, "-1"],
  ["0.1234", 170, "0.0%", false, "12.3%"],
  ["0.1234", 9, "", false, "12%"],
  ["0.1234", 10, "", false, "12.34%"],
  ["0.5", 171, "#,##0.###%", false, "50.000%"],
  ["4500.5", 0, "", false, "4500.5"],
  ["1e400", 14, "", false, "1e400"],
  // The office suite's codes are at most 255 characters long; a longer one is General.
  ["0.5", 172, `0.0%${" ".repeat(251)}`, false, "50.0%"],
  ["0.5", 173, `0.0%${" ".repeat(252)}`, false, "0.5"],
  ["0.5", 174, `${"[".repeat(1_000_000)}0%`, false, "0.5"],
])("%s with format %i %s (1904: %s) shows %s", (text, id, code, date1904, shown) => {
  expect(formatNumber(text, numberFormat({ id, code }), date1904)).toBe(shown);
});
