import { afterAll, beforeAll, expect, test } from "vitest";
import { startHarness, type Harness } from "../../harness";

let harness: Harness;
beforeAll(async () => { harness = await startHarness(); });
afterAll(async () => { await harness?.close(); });

test("the page shows a table and a formula in Split view and keeps the outline and count", async () => {
  const page = await harness.open("/index.html");
  await page.waitForFunction(() => document.querySelector("#outline button") !== null);
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+A");
  const text = "# Status\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nArea $x^2$.\n\n![pic](images/a.png)\n";
  await page.keyboard.insertText(text);
  await page.click('.modes button[data-mode="split"]');
  // The first formula loads MathJax into the worker: slow on a busy machine.
  await page.waitForFunction(() => document.querySelector("#preview svg") !== null, null, { timeout: 90_000 });
  const shown = await page.evaluate(() => ({
    table: document.querySelector("#preview table td")?.textContent,
    heading: document.querySelector("#preview h1")?.id,
    placeholder: document.querySelector("#preview .image-placeholder")?.textContent,
    outline: [...document.querySelectorAll("#outline button")].map((b) => b.textContent),
    count: document.querySelector("footer #count")?.textContent,
    pageStatus: document.querySelector("header ~ .document-meta #status")?.textContent,
    pressed: document.querySelector('.modes button[data-mode="split"]')?.getAttribute("aria-pressed"),
  }));
  expect(shown).toEqual({
    table: "1",
    heading: "doc:status",
    placeholder: "[Image unavailable: pic — check its path or insert a PNG/JPEG]",
    outline: ["Status"],
    count: `${text.length} characters · Markdown · UTF-8`,
    pageStatus: "Unsaved changes",
    pressed: "true",
  });
}, 120_000);

test("headings named like page elements never take their ids; links to the headings still work", async () => {
  const page = await harness.open("/index.html");
  await page.waitForFunction(() => document.querySelector("#outline button") !== null);
  await page.click('.modes button[data-mode="split"]');
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.insertText("# Caret\n\n# Count\n\n# Unsaved\n\n# Status\n\n# Save\n\n[to caret](#caret)\n\nlast line");
  await page.waitForFunction(() => document.querySelectorAll("#preview h1").length === 5);
  await page.keyboard.press("Control+End");
  const shown = await page.evaluate(() => ({
    headings: [...document.querySelectorAll("#preview h1")].map((h) => `${h.id}:${h.textContent}`),
    pageElements: ["caret", "count", "unsaved", "status", "save"].map((id) => document.getElementById(id)?.closest("#preview") === null),
    caret: document.querySelector("footer #caret")?.textContent,
    count: document.querySelector("footer #count")?.textContent,
  }));
  expect(shown).toEqual({
    headings: ["doc:caret:Caret", "doc:count:Count", "doc:unsaved:Unsaved", "doc:status:Status", "doc:save:Save"],
    pageElements: [true, true, true, true, true],
    caret: "Ln 13, Col 10",
    count: "76 characters · Markdown · UTF-8",
  });
  await page.click('#preview a[href="#caret"]');
  await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("doc:caret");
  // New document asks about the unsaved changes in the page's own dialog.
  await page.click("#new");
  await expect.poll(() => page.evaluate(() => document.querySelector<HTMLDialogElement>("dialog#unsaved")?.open)).toBe(true);
});

test("in Split view the preview follows the editor's scrolling", async () => {
  const page = await harness.open("/index.html");
  await page.waitForFunction(() => document.querySelector("#outline button") !== null);
  await page.click('.modes button[data-mode="split"]');
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.insertText(Array.from({ length: 300 }, (_, i) => `Paragraph ${i + 1}`).join("\n\n"));
  await page.waitForFunction(() => document.querySelectorAll("#preview p").length === 300);
  const before = await page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>("#editor .cm-scroller")!;
    scroller.scrollTop = scroller.scrollHeight / 2;
    return document.querySelector<HTMLElement>("#preview")!.scrollTop;
  });
  // The scroll event and the second alignment come with later frames, however slow they are.
  await page.waitForFunction((top) => document.querySelector<HTMLElement>("#preview")!.scrollTop !== top, before);
  const top = await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const preview = document.querySelector<HTMLElement>("#preview")!;
    const previewTop = preview.getBoundingClientRect().top;
    const first = [...preview.querySelectorAll("p")].find((p) => p.getBoundingClientRect().bottom > previewTop + 1);
    return { previewScrolled: preview.scrollTop > 0, firstShown: first?.textContent };
  });
  expect(top.previewScrolled).toBe(true);
  // Half of 599 lines: about paragraph 150.
  expect(Number(top.firstShown?.split(" ")[1])).toBeGreaterThan(120);
  expect(Number(top.firstShown?.split(" ")[1])).toBeLessThan(180);
});

test("formulas put no links, styles, ids, classes or handlers into the page", async () => {
  const page = await harness.open("/index.html");
  await page.waitForFunction(() => document.querySelector("#outline button") !== null);
  await page.click('.modes button[data-mode="split"]');
  await page.click("#editor .cm-content");
  await page.keyboard.press("Control+A");
  const attacks = [
    '\\mmlToken{mi}[href="javascript:alert(1)"]{x}',
    '\\mmlToken{mi}[style="position:fixed;inset:0"]{x}',
    '\\mmlToken{mi}[id="status"]{x}',
    '\\mmlToken{mi}[class="cm-content"]{x}',
    "\\cssId{save}{x}",
  ];
  const text = `${attacks.map((tex) => `$${tex}$`).join("\n\n")}\n\n$$\\begin{align}a\\label{q}\\end{align}$$\n\nSee $\\eqref{q}$ and $x^2$.\n`;
  await page.keyboard.insertText(text);
  // The first formula loads MathJax into the worker: slow on a busy machine.
  await page.waitForFunction(() => document.querySelectorAll("#preview svg").length === 3, null, { timeout: 90_000 });
  const shown = await page.evaluate(() => ({
    refused: [...document.querySelectorAll("#preview .math-error code")].map((code) => code.textContent),
    unsafe: [...document.querySelectorAll("#preview svg, #preview svg *")].flatMap((element) =>
      [...element.attributes].map((attribute) => attribute.name).filter((name) => /^(?:href|xlink:href|style|id|class|on.*)$/i.test(name)),
    ),
    links: document.querySelectorAll("#preview svg a[href]").length,
    inline: document.querySelector("#preview .math-inline svg") !== null,
    pageIds: ["status", "save"].map((id) => document.getElementById(id)?.closest("#preview") === null),
  }));
  expect(shown).toEqual({ refused: attacks, unsafe: [], links: 0, inline: true, pageIds: [true, true] });
}, 120_000);
