import { expect, test } from "vitest";
import { loadOnce } from "../../../src/page/load-once";

test("calls share one load while it runs and after it succeeded", async () => {
  let loads = 0;
  let finish: (value: string) => void = () => {};
  const load = loadOnce(() => { loads += 1; return new Promise<string>((resolve) => { finish = resolve; }); });
  const first = load();
  const second = load();
  await Promise.resolve();
  finish("chunk");
  expect(await Promise.all([first, second, load()])).toEqual(["chunk", "chunk", "chunk"]);
  expect(loads).toBe(1);
});

test("a failed load is forgotten, so the next call loads again", async () => {
  const outcomes = [() => { throw new Error("not found"); }, () => Promise.reject(new Error("offline")), () => Promise.resolve("chunk")];
  let loads = 0;
  const load = loadOnce(() => outcomes[loads++]!());
  await expect(load()).rejects.toThrow("not found");
  await expect(load()).rejects.toThrow("offline");
  expect(await load()).toBe("chunk");
  expect(await load()).toBe("chunk");
  expect(loads).toBe(3);
});
