import { describe, expect, test } from "vitest";
import { checkConversionBudget, checkEmbeddedImage } from "../../../src/shared/conversion-budget";
import { jpegBytes, jpegUrl, pngBytes, pngUrl, pngUrlOfLength } from "./image-fixtures";

const TEXT_LIMIT = "Conversion supports up to 1 MiB of text plus 6 MiB of embedded figures.";
const WHOLE_LIMIT = "Documents support up to 8 MiB including embedded figures.";
const FIGURE_BUDGET = "Embedded figures exceed the document image budget.";
const PIXEL_LIMIT = "An embedded image exceeds the PDF pixel limit.";

// Parsing 7 MiB twice takes a minute or more on a fully loaded machine: the limit only catches a hang.
const HEAVY = 240_000;

const base64 = (bytes: number[]) => Buffer.from(bytes).toString("base64");
const figure = (url: string) => `![figure](${url})`;

/** The usage, checked for the invariant every answer keeps. */
function usage(text: string) {
  const answer = checkConversionBudget(text);
  expect(answer.textBytes + answer.imageBytes).toBe(answer.bytes);
  return answer;
}

describe("checkEmbeddedImage", () => {
  test.each([
    ["a PNG", pngUrl(640, 480), { width: 640, height: 480 }],
    ["a JPEG", jpegUrl(300, 200), { width: 300, height: 200 }],
    ["8,192 × 1,953 pixels", pngUrl(8192, 1953), { width: 8192, height: 1953 }],
    ["exactly 1,048,576 Base64 characters", pngUrlOfLength(22 + 1_048_576), { width: 1, height: 1 }],
  ])("%s answers its size", (_, source, size) => {
    expect(checkEmbeddedImage(source)).toEqual(size);
  });

  test.each([
    ["a GIF", "data:image/gif;base64,R0lGODlhAQABAAAAACw="],
    ['a JPEG declared "image/jpg"', jpegUrl(1, 1).replace("jpeg", "jpg")],
    ["a web address", "https://example.com/a.png"],
    ["a relative path", "images/a.png"],
    ["another letter case", pngUrl(1, 1).replace("data:image/png", "data:image/PNG")],
    ["no data", "data:image/png;base64,"],
    ["a blank in the data", pngUrl(1, 1).replace("base64,", "base64, ")],
    ["URL-safe Base64", "data:image/png;base64,iVBO-_"],
    ["not Base64", "data:image/png,raw"],
  ])("%s is no embedded image", (_, source) => {
    expect(checkEmbeddedImage(source)).toBeNull();
  });

  test.each([
    ["1,048,577 Base64 characters", "data:image/png;base64," + "A".repeat(1_048_577), "An embedded image exceeds the PDF image limit."],
    ["padding inside the data", "data:image/png;base64,iV=BORw0K", "An embedded image is invalid."],
    ["a dangling character", "data:image/png;base64,AAAAA", "An embedded image is invalid."],
    ["bytes of no image", "data:image/png;base64," + base64([1, 2, 3, 4, 5, 6]), "An embedded image could not be read."],
    ["8,193 × 1 pixels", pngUrl(8193, 1), PIXEL_LIMIT],
    ["4,001 × 4,000 pixels", pngUrl(4001, 4000), PIXEL_LIMIT],
    ["a width of 0", pngUrl(0, 10), PIXEL_LIMIT],
    ["PNG data declared as JPEG", `data:image/jpeg;base64,${base64(pngBytes(2, 2))}`, "The embedded image type does not match its contents."],
    ["JPEG data declared as PNG", `data:image/png;base64,${base64(jpegBytes(2, 2))}`, "The embedded image type does not match its contents."],
  ])("%s fails", (_, source, message) => {
    expect(() => checkEmbeddedImage(source)).toThrow(new Error(message));
  });
});

describe("checkConversionBudget", () => {
  test.each([
    ["1,048,576 ASCII bytes", "a".repeat(1_048_576), 1_048_576],
    ["1,048,576 bytes of two-byte letters", "é".repeat(524_288), 1_048_576],
    ["1,048,576 bytes of four-byte emoji", "😀".repeat(262_144), 1_048_576],
    ["a lone surrogate as three bytes", "\ud800" + "a".repeat(1_048_573), 1_048_576],
  ])("%s pass", (_, text, bytes) => {
    expect(usage(text)).toEqual({ bytes, textBytes: bytes, imageBytes: 0 });
  });

  test.each([
    ["1,048,577 ASCII bytes", "a".repeat(1_048_577), TEXT_LIMIT],
    ["one two-byte letter too many", "é".repeat(524_288) + "a", TEXT_LIMIT],
    ["8,388,609 bytes", "a".repeat(8_388_609), WHOLE_LIMIT],
    ["8,388,609 bytes that are mostly figures", `${figure(pngUrlOfLength(1_048_576))}\n\n`.repeat(7) + "a".repeat(8_388_609 - 7 * (1_048_576 + 13)), WHOLE_LIMIT],
    ["2,796,203 three-byte letters", "あ".repeat(2_796_203), WHOLE_LIMIT],
  ])("%s fail", (_, text, message) => {
    expect(() => checkConversionBudget(text)).toThrow(new Error(message));
  });

  test("100 figures count as figures and a 101st exceeds the budget", () => {
    const url = pngUrl(10, 10);
    const hundred = Array.from({ length: 100 }, () => figure(url)).join("\n\n");
    expect(usage(hundred).imageBytes).toBe(100 * url.length);
    expect(() => checkConversionBudget(`${hundred}\n\n${figure(url)}`)).toThrow(new Error(FIGURE_BUDGET));
  });

  test("6 MiB of figure data and 1 MiB of text pass; one more figure does not", () => {
    const six = Array.from({ length: 6 }, () => figure(pngUrlOfLength(1_048_576))).join("\n\n");
    const text = `${six}\n\n${"a".repeat(1_048_576 - 11 * 6 - 2 * 5 - 2)}`;
    expect(usage(text)).toMatchObject({ imageBytes: 6_291_456, textBytes: 1_048_576 });
    expect(() => checkConversionBudget(`${six}\n\n${figure(pngUrl(1, 1))}`)).toThrow(new Error(FIGURE_BUDGET));
  }, HEAVY);

  test("64,000,000 figure pixels pass and more do not", () => {
    const four = Array.from({ length: 4 }, () => figure(pngUrl(4000, 4000))).join("\n\n");
    expect(usage(four).imageBytes).toBeGreaterThan(0);
    expect(() => checkConversionBudget(`${four}\n\n${figure(pngUrl(1, 1))}`)).toThrow(new Error(FIGURE_BUDGET));
  });

  test.each([
    ["a figure inside a list item", `- ${figure(pngUrl(4, 4))}`],
    ["a figure inside a quote", `> ${figure(pngUrl(4, 4))}`],
    ["a JPEG figure", figure(jpegUrl(4, 4))],
  ])("%s counts as a figure", (_, text) => {
    expect(usage(text).textBytes).toBe(text.length - text.slice(text.indexOf("data:"), -1).length);
  });

  test.each([
    ["an image in the middle of a sentence", `See ${figure(pngUrl(4, 4))} here.`],
    ["an image in a table cell", `| a |\n| --- |\n| ${figure(pngUrl(4, 4))} |`],
    ["an image through a reference", `![figure][one]\n\n[one]: ${pngUrl(4, 4)}`],
    ["a GIF image", figure("data:image/gif;base64,R0lGODlhAQABAAAAACw=")],
    ["two images on one line", `${figure(pngUrl(4, 4))}${figure(pngUrl(4, 4))}`],
    ["an image over two lines", `![figure\n](${pngUrl(4, 4)})`],
  ])("%s counts as text", (_, text) => {
    expect(usage(text)).toEqual({ bytes: text.length, textBytes: text.length, imageBytes: 0 });
  });

  test("a figure of 1,048,577 Base64 characters fails the whole budget", () => {
    expect(() => checkConversionBudget(figure("data:image/png;base64," + "A".repeat(1_048_577)))).toThrow(
      new Error("An embedded image exceeds the PDF image limit."),
    );
  });

  test("a figure whose data is not of its declared type fails; the same image inside a sentence does not", () => {
    const wrong = `data:image/jpeg;base64,${base64(pngBytes(2, 2))}`;
    expect(() => checkConversionBudget(figure(wrong))).toThrow(new Error("The embedded image type does not match its contents."));
    expect(usage(`text ${figure(wrong)}`).imageBytes).toBe(0);
  });

  test("an embedded PNG in running text counts toward the 1 MiB of text", () => {
    const url = pngUrlOfLength(1_048_576);
    expect(() => checkConversionBudget(`Inline ${figure(url)} image`)).toThrow(new Error(TEXT_LIMIT));
    expect(usage(figure(url)).imageBytes).toBe(1_048_576);
  });
});
