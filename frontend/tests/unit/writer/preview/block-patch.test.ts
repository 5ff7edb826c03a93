import { expect, test } from "vitest";
import { applyBlockPatch, diffBlocks } from "../../../../src/writer/preview/block-patch";

const list = (...blocks: [number, string][]) => blocks.map(([line, html]) => ({ line, html }));

test.each([
  ["one block changed", list([0, "a"], [2, "b"], [4, "c"]), list([0, "a"], [2, "B"], [4, "c"]), 1],
  ["a line added at the top moves every block", list([0, "a"], [2, "b"]), list([1, "a"], [3, "b"]), 0],
  ["a block split in two moves the ones after", list([0, "a"], [2, "b"], [4, "c"]), list([0, "a"], [2, "b1"], [4, "b2"], [6, "c"]), 2],
  ["blocks removed from the middle", list([0, "a"], [2, "b"], [4, "c"], [6, "d"]), list([0, "a"], [2, "d"]), 0],
  ["repeated blocks", list([0, "x"], [2, "x"], [4, "x"]), list([0, "x"], [2, "x"]), 0],
  ["everything replaced", list([0, "a"]), list([0, "b"], [3, "c"]), 2],
  ["from nothing", [], list([0, "a"]), 1],
  ["to nothing", list([0, "a"]), [], 0],
])("%s", (_name, base, next, sent) => {
  const patch = diffBlocks(7, base, next);
  expect(patch.base).toBe(7);
  expect(patch.blocks).toHaveLength(sent);
  expect(applyBlockPatch(base, patch)).toEqual(next);
});

test("a patch that does not fit the list it is applied to is refused", () => {
  const patch = diffBlocks(1, list([0, "a"], [2, "b"], [4, "c"]), list([0, "a"], [2, "x"], [4, "c"]));
  expect(() => applyBlockPatch(list([0, "a"]), patch)).toThrow();
});
