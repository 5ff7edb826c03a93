import { expect, test } from "vitest";
import { codePointCount } from "../../../src/shared/code-points";

test.each(["", "plain", "a😀b", "😀😀", "\ud800x", "x\udc00", "\udc00\ud800", "😀\ud83d", "é中文"])("counts %j as its code points", (text) => {
  expect(codePointCount(text)).toBe([...text].length);
});
