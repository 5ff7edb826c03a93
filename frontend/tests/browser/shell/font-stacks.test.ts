import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../harness";
import { openApp } from "./page-setup";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

const stacks = ["--font-ui", "--font-prose", "--font-mono"];

test.each([
  ["without a list", undefined],
  ["with an empty list", []],
])("%s of installed families the page's font stacks stay as the style sheet has them", async (_name, installed) => {
  const page = await openApp(harness);
  expect(await page.evaluate(async ({ stacks, installed }) => {
    const { dropMissingFontFamilies } = await load("/src/shell/font-stacks.ts");
    dropMissingFontFamilies(installed, ["Quorvalex Marks"]);
    const root = document.documentElement;
    return stacks.map((name) => [root.style.getPropertyValue(name), getComputedStyle(root).getPropertyValue(name).includes('"Inter"')]);
  }, { stacks, installed })).toEqual([["", true], ["", false], ["", false]]);
});

test("the root's stacks keep, in order, the page's own families, the installed families in any case and the generic families", async () => {
  const page = await openApp(harness);
  const computed = await page.evaluate(async (stacks) => {
    const { dropMissingFontFamilies } = await load("/src/shell/font-stacks.ts");
    dropMissingFontFamilies(["dejavu SANS", "DejaVu Serif", "Noto Sans Mono", "Georgia", "Unused"], ["quorvalex MARKS"]);
    return stacks.map((name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim());
  }, stacks);
  expect(computed).toEqual([
    '"Quorvalex Marks", "DejaVu Sans", system-ui, sans-serif',
    '"DejaVu Serif", Georgia, serif',
    '"Noto Sans Mono", ui-monospace, monospace',
  ]);
});

test("a stack declared again by a later root rule, inside a media rule too, is the one trimmed", async () => {
  const page = await openApp(harness);
  const computed = await page.evaluate(async () => {
    const style = document.createElement("style");
    style.textContent = `@media all { :root { --font-mono: "Missing Mono", "DejaVu Sans Mono", monospace; } }`;
    document.head.append(style);
    const { dropMissingFontFamilies } = await load("/src/shell/font-stacks.ts");
    dropMissingFontFamilies(["DejaVu Sans Mono", "Noto Sans Mono"], []);
    return document.documentElement.style.getPropertyValue("--font-mono").trim();
  });
  expect(computed).toBe('"DejaVu Sans Mono", monospace');
});

test("a stack is split only at commas outside quotes, and only unquoted generic names count as generic", async () => {
  const page = await openApp(harness);
  const cases: [string, string][] = [
    [`"A, B", 'C\\'s', "Missing", serif`, `"A, B", 'C\\'s', serif`],
    [`"serif", "monospace", Noto   Sans, ui-monospace`, `Noto   Sans, ui-monospace`],
    [`Missing Font, "Other"`, ``],
  ];
  const kept = await page.evaluate(async (stacks) => {
    const { keepKnownFamilies } = await load("/src/shell/font-stacks.ts");
    return stacks.map((stack: string) => keepKnownFamilies(stack, new Set(["a, b", "c's", "noto sans"])));
  }, cases.map(([stack]) => stack));
  expect(kept).toEqual(cases.map(([, expected]) => expected));
});
