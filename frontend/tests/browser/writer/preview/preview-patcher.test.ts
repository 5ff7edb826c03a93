import { expect, test } from "vitest";
import type { Page } from "playwright-core";
import { pageForFile } from "../../file-page";

let page: Page;
pageForFile(async (opened) => {
  ({ page } = opened);
  await page.evaluate(async () => {
    const { PreviewPatcher } = await load("/src/writer/preview/preview-patcher.ts");
    const w = window as any;
    w.blocks = (count: number, lineStep = 2, first = 0) =>
      Array.from({ length: count }, (_, i) => ({
        line: first + i * lineStep,
        html: `<p data-source-line="1">block ${i}</p>\n`,
      }));
    w.fresh = () => {
      document.body.replaceChildren();
      const container = document.createElement("article");
      document.body.append(container);
      w.container = container;
      w.patcher = new PreviewPatcher(container);
    };
    w.chunkSizes = () =>
      [...w.container.children].map((chunk: Element) =>
        [...chunk.childNodes].filter((n) => n.nodeType === Node.COMMENT_NODE).length,
      );
    w.lines = () => [...w.container.querySelectorAll("[data-source-line]")].map((e: Element) => Number(e.getAttribute("data-source-line")));
  });
});

test("editing one of 5,000 blocks re-renders that block only", async () => {
  const result = await page.evaluate(() => {
    const w = window as any;
    w.fresh();
    const blocks = w.blocks(5000);
    w.patcher.render(blocks);
    const before = [...w.container.querySelectorAll("p")];
    before.forEach((p: any, i: number) => (p.tag = i));
    const added: Node[] = [];
    const observer = new MutationObserver((records) => records.forEach((r) => added.push(...r.addedNodes)));
    observer.observe(w.container, { childList: true, subtree: true });
    blocks[2500] = { line: blocks[2500].line, html: '<p data-source-line="1">block 2500 edited</p>\n' };
    const changed = w.patcher.render(blocks);
    const records = observer.takeRecords();
    records.forEach((r) => added.push(...r.addedNodes));
    const after = [...w.container.querySelectorAll("p")];
    return {
      changed,
      survivors: after.filter((p: any) => p.tag !== undefined).length,
      editedIsNew: (after[2500] as any).tag === undefined,
      addedElements: added.filter((n) => n.nodeType === Node.ELEMENT_NODE).map((n) => (n as Element).textContent),
      lineNodes: w.patcher.sourceLineNodes.length,
      sameNodeInList: w.patcher.sourceLineNodes[2500] === after[2500],
    };
  });
  expect(result).toEqual({
    changed: true,
    survivors: 4999,
    editedIsNew: true,
    addedElements: ["block 2500 edited"],
    lineNodes: 5000,
    sameNodeInList: true,
  });
});

test("a line inserted at the top creates no nodes and shifts every number by one", async () => {
  const result = await page.evaluate(() => {
    const w = window as any;
    w.fresh();
    w.patcher.render(w.blocks(5000));
    const before = w.lines();
    let mutations = 0;
    const observer = new MutationObserver((records) => (mutations += records.filter((r) => r.type === "childList").length));
    observer.observe(w.container, { childList: true, subtree: true });
    const changed = w.patcher.render(w.blocks(5000, 2, 1));
    mutations += observer.takeRecords().filter((r) => r.type === "childList").length;
    const after = w.lines();
    return { changed, mutations, shiftedByOne: after.every((line: number, i: number) => line === before[i] + 1), first: after[0] };
  });
  expect(result).toEqual({ changed: true, mutations: 0, shiftedByOne: true, first: 2 });
  // The same blocks again change nothing.
  expect(await page.evaluate(() => (window as any).patcher.render((window as any).blocks(5000, 2, 1)))).toBe(false);
});

test("chunks split above 64 blocks and disappear when emptied", async () => {
  const sizes = await page.evaluate(() => {
    const w = window as any;
    w.fresh();
    w.patcher.render(w.blocks(64));
    const at64 = w.chunkSizes();
    w.patcher.render(w.blocks(65));
    const at65 = w.chunkSizes();
    // Remove the last chunk's only block, then everything of the first chunk.
    w.patcher.render(w.blocks(64));
    const afterOne = w.chunkSizes();
    const kept = w.blocks(64).slice(32);
    w.patcher.render(kept);
    return { at64, at65, afterOne, afterFirst: w.chunkSizes(), lines: w.lines().slice(0, 2) };
  });
  expect(sizes).toEqual({ at64: [64], at65: [32, 32, 1], afterOne: [32, 32], afterFirst: [32], lines: [65, 67] });
});

test("the paused text is replaced by the next render; nested source lines are absolute", async () => {
  const result = await page.evaluate(() => {
    const w = window as any;
    w.fresh();
    w.container.textContent = "Preview is paused";
    w.patcher.render([{ line: 10, html: '<ul data-source-line="1">\n<li><p data-source-line="1">a</p></li>\n<li><p data-source-line="3">b</p></li>\n</ul>\n' }]);
    return { text: w.container.textContent.includes("paused"), lines: w.lines() };
  });
  expect(result).toEqual({ text: false, lines: [11, 11, 13] });
});

test("through random replacements the line list and the chunks match the DOM", async () => {
  const result = await page.evaluate(() => {
    const w = window as any;
    w.fresh();
    let seed = 9;
    const next = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    let serial = 0;
    const block = () => {
      const n = serial++;
      // Some blocks hold two numbered lines, some none.
      const html = n % 5 === 0 ? `<hr>\n` : n % 3 === 0 ? `<ul data-source-line="1"><li><p data-source-line="2">b${n}</p></li></ul>\n` : `<p data-source-line="1">b${n}</p>\n`;
      return { line: 0, html };
    };
    let blocks = Array.from({ length: 300 }, block);
    const problems: string[] = [];
    for (let round = 0; round < 200; round++) {
      const at = Math.floor(next() * blocks.length);
      const removed = Math.floor(next() * (next() < 0.2 ? 90 : 4));
      blocks = [...blocks.slice(0, at), ...Array.from({ length: Math.floor(next() * (next() < 0.2 ? 90 : 4)) }, block), ...blocks.slice(at + removed)];
      let line = 0;
      blocks = blocks.map((b) => ({ line: (line += 2) - 2, html: b.html }));
      w.patcher.render(blocks);
      const inDom = [...w.container.querySelectorAll("[data-source-line]")];
      const listed = w.patcher.sourceLineNodes;
      if (inDom.length !== listed.length || inDom.some((node: Element, i: number) => node !== listed[i])) problems.push(`round ${round}: line list`);
      const sizes: number[] = w.chunkSizes();
      if (sizes.some((size) => size === 0 || size > 64) || sizes.reduce((a, b) => a + b, 0) !== blocks.length) problems.push(`round ${round}: chunks ${sizes}`);
    }
    return problems;
  });
  expect(result).toEqual([]);
});
