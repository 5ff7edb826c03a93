import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { startHarness, type Harness } from "../../harness";

type Fixture = typeof import("./pipeline-fixture");
const fixturePath = "/tests/browser/writer/preview/pipeline-fixture.ts";

let harness: Harness;
let page: Page;
beforeAll(async () => {
  harness = await startHarness();
  page = await harness.open();
  await page.evaluate((path) => load(path), fixturePath);
});
afterAll(async () => { await harness?.close(); });

function inPage<R, A>(body: (f: Fixture, arg: A) => R | Promise<R>, arg?: A): Promise<R> {
  return page.evaluate(
    async ({ path, source, arg }) => {
      const fixture = await load<Fixture>(path);
      return new Function("f", "arg", `return (${source})(f, arg);`)(fixture, arg);
    },
    { path: fixturePath, source: body.toString(), arg },
  );
}

test("a reply from before a view-mode switch is dropped and the next request renders", async () => {
  const result = await inPage(async (f) => {
    f.pipeline.schedulePreview();
    const first = await f.posted(1);
    f.pipeline.setViewMode("split");
    // Answered late: its revision is from before the switch.
    f.worker.answer({ revision: first.revision, blocks: null, characters: 1, headings: [{ text: "Old", line: 1, level: 1 }] });
    const second = await f.posted(2);
    const stale = { outline: f.text("outline"), preview: f.text("preview"), count: f.text("count") };
    f.worker.answer({ revision: second.revision, blocks: [{ line: 0, html: '<h1 data-source-line="1">Start</h1>\n' }], characters: 8, headings: [{ text: "Start", line: 1, level: 1 }] });
    return { first: first.preview, second: second.preview, stale, outline: f.text("outline"), preview: f.text("preview"), count: f.text("count"), hidden: document.getElementById("preview")!.hidden };
  });
  expect(result).toEqual({
    first: false,
    second: true,
    stale: { outline: "", preview: "", count: "" },
    outline: "Start",
    preview: "Start\n",
    count: "8 characters · Markdown · UTF-8",
    hidden: false,
  });
});

test("edits during a request wait for its reply, then one request follows", async () => {
  const result = await inPage(async (f) => {
    const before = f.worker.posted.length;
    f.type("a");
    const request = await f.posted(before + 1);
    f.type("b");
    f.type("c");
    await new Promise((r) => setTimeout(r, 400));
    const whileInFlight = f.worker.posted.length - before;
    f.worker.answer({ revision: request.revision, blocks: [], characters: 1 });
    const next = await f.posted(before + 2);
    return { whileInFlight, sentText: next.text.endsWith("abc"), stale: request.revision !== next.revision };
  }, null);
  expect(result).toEqual({ whileInFlight: 1, sentText: true, stale: true });
  await inPage((f) => f.worker.answer({ revision: f.worker.posted.at(-1)!.revision, blocks: [], characters: 0 }));
});

test("during a composition nothing is sent and the reply is parked until it ends", async () => {
  const result = await inPage(async (f) => {
    const before = f.worker.posted.length;
    f.type("x");
    const request = await f.posted(before + 1);
    f.compose(true);
    f.worker.answer({ revision: request.revision, blocks: [{ line: 0, html: '<p data-source-line="1">parked</p>\n' }], characters: 5 });
    const duringPreview = f.text("preview");
    f.type("y");
    await new Promise((r) => setTimeout(r, 400));
    const sentDuring = f.worker.posted.length - before - 1;
    f.compose(false);
    await new Promise((r) => setTimeout(r, 20));
    const afterPreview = f.text("preview");
    const next = await f.posted(before + 2);
    return { duringPreview: duringPreview.includes("parked"), sentDuring, afterPreview, nextEndsWithY: next.text.endsWith("y") };
  }, null);
  // The parked reply is stale (an edit followed), so it is dropped at the end; the edit's request follows.
  expect(result).toMatchObject({ duringPreview: false, sentDuring: 0, nextEndsWithY: true });
  await inPage((f) => f.worker.answer({ revision: f.worker.posted.at(-1)!.revision, blocks: [], characters: 0 }));
});

test("a parked reply that is still current is applied when the composition ends", async () => {
  const result = await inPage(async (f) => {
    const before = f.worker.posted.length;
    f.pipeline.schedulePreview();
    const request = await f.posted(before + 1);
    f.compose(true);
    f.worker.answer({ revision: request.revision, blocks: [{ line: 0, html: '<p data-source-line="1">applied later</p>\n' }], characters: 5 });
    const during = f.text("preview");
    f.compose(false);
    await new Promise((r) => setTimeout(r, 20));
    return { during: during.includes("applied later"), after: f.text("preview") };
  }, null);
  expect(result).toEqual({ during: false, after: "applied later\n" });
  await inPage(async (f) => {
    const request = await f.posted(f.worker.posted.length);
    f.worker.answer({ revision: request.revision, blocks: [], characters: 0 });
  });
});

test("links: headings only inside the preview, web links need the desktop", async () => {
  const result = await inPage(async (f) => {
    f.pipeline.schedulePreview();
    const request = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({
      revision: request.revision,
      characters: 1,
      blocks: [
        { line: 0, html: '<h2 id="count" tabindex="-1" data-source-line="1">Count</h2>\n' },
        { line: 2, html: '<p data-source-line="1"><a href="#count">in</a> <a href="#status">out</a> <a href="https://e.test/">web</a></p>\n' },
      ],
    });
    const links = [...document.querySelectorAll<HTMLAnchorElement>("#preview a")];
    const statuses: string[] = [];
    for (const link of links) {
      document.querySelector("p#status")!.textContent = "";
      link.click();
      statuses.push(f.text("status"));
    }
    return { statuses, focused: document.activeElement?.textContent, footerCount: f.text("count"), url: location.href };
  }, null);
  expect(result.statuses).toEqual(["", "This heading was not found in the preview.", "Open this link from the desktop app."]);
  expect(result.focused).toBe("Count");
  // The footer element keeps its own text although a heading took its id.
  expect(result.footerCount).toBe("1 characters · Markdown · UTF-8");
  expect(result.url).not.toContain("e.test");
});
