import { expect, test } from "vitest";
import { fixturePage } from "../../fixture-runner";

type Fixture = typeof import("./pipeline-fixture");
const fixturePath = "/tests/browser/writer/preview/pipeline-fixture.ts";

const { inPage } = fixturePage<Fixture>(fixturePath);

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
    return { whileInFlight, sentText: f.worker.texts.at(-1)!.endsWith("abc"), stale: request.revision !== next.revision };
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
    return { duringPreview: duringPreview.includes("parked"), sentDuring, afterPreview, nextEndsWithY: f.worker.texts[f.worker.posted.indexOf(next)]!.endsWith("y") };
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
    // The end of the composition schedules a request; it is not posted yet (its delay is longer).
    return { during: during.includes("applied later"), after: f.text("preview"), sent: f.worker.posted.length };
  }, null);
  expect(result).toMatchObject({ during: false, after: "applied later\n" });
  await inPage((f, sent) => f.answerEmpty(sent + 1), result.sent);
});

test("links: headings only inside the preview, web links need the desktop", async () => {
  const result = await inPage(async (f) => {
    f.pipeline.schedulePreview();
    const request = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({
      revision: request.revision,
      characters: 1,
      blocks: [
        { line: 0, html: '<h2 id="doc:source-page-3" tabindex="-1" data-source-line="1">Source page 3</h2>\n' },
        { line: 2, html: '<p data-source-line="1"><a href="#source-page-3">in</a> <a href="#status">out</a> <a href="https://e.test/">web</a></p>\n' },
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
  expect(result.focused).toBe("Source page 3");
  expect(result.footerCount).toBe("1 characters · Markdown · UTF-8");
  expect(result.url).not.toContain("e.test");
});

test("a reply without blocks in Split shows the paused text until blocks come back", async () => {
  const result = await inPage(async (f) => {
    f.pipeline.setViewMode("split");
    const paused = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({ revision: paused.revision, blocks: null, characters: 9 });
    const during = { preview: f.text("preview"), status: f.text("preview-status") };
    f.pipeline.schedulePreview();
    const next = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({ revision: next.revision, blocks: [{ line: 0, html: '<p data-source-line="1">back</p>\n' }], characters: 9 });
    return { during, after: f.text("preview"), status: f.text("preview-status") };
  });
  expect(result.during.preview).toMatch(/^Preview is paused for documents exceeding the text or image budget/);
  expect(result.during.status).toBe("Large document · Source available");
  expect(result).toMatchObject({ after: "back\n", status: "" });
});

test("a reply may patch the block list the page holds; a patch of another list asks for a whole one", async () => {
  const result = await inPage(async (f) => {
    const p = (text: string, line = 1) => `<p data-source-line="${line}">${text}</p>\n`;
    f.pipeline.setViewMode("split");
    const first = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({ revision: first.revision, list: 4, blocks: [{ line: 0, html: p("one") }, { line: 2, html: p("two") }], characters: 9 });
    const two = [...document.querySelectorAll("#preview p")][1];
    f.type("x");
    const second = await f.posted(f.worker.posted.length + 1);
    // The first block became two lines: the kept block after it moves down one line.
    const patch = { base: 4, start: 0, end: 1, blocks: [{ line: 0, html: p("ONE") + p("more", 2) }], moves: [1, 1] };
    f.worker.answer({ revision: second.revision, list: 5, blocks: null, patch, characters: 10 });
    const lines = () => [...document.querySelectorAll("#preview [data-source-line]")].map((e) => `${e.textContent}@${e.getAttribute("data-source-line")}`);
    const patched = { lines: lines(), keptNode: [...document.querySelectorAll("#preview p")][2] === two };
    f.type("y");
    const third = await f.posted(f.worker.posted.length + 1);
    // The whole list is asked for at once, while the reply is handled.
    const sentBefore = f.worker.posted.length;
    f.worker.answer({ revision: third.revision, list: 7, blocks: null, patch: { ...patch, base: 6 }, characters: 11 });
    const fourth = await f.posted(sentBefore + 1);
    const afterMismatch = lines();
    f.worker.answer({ revision: fourth.revision, list: 8, blocks: [{ line: 0, html: p("whole") }], characters: 11 });
    return { bases: [first.base, second.base, third.base, fourth.base], patched, afterMismatch, final: lines() };
  });
  expect(result).toEqual({
    bases: [undefined, 4, 5, undefined],
    patched: { lines: ["ONE@1", "more@2", "two@4"], keptNode: true },
    afterMismatch: ["ONE@1", "more@2", "two@4"],
    final: ["whole@1"],
  });
});

test("in Read view an outline click switches to Split and brings the heading to the top of both panes", async () => {
  const result = await inPage(async (f) => {
    // Panes small enough to scroll, as in the window.
    for (const id of ["editor", "preview"]) document.getElementById(id)!.style.cssText = "height: 160px; overflow: auto; display: block";
    f.editor.view.dom.style.height = "100%";
    const intro = Array.from({ length: 120 }, (_, i) => `line ${i + 1}`);
    const after = Array.from({ length: 60 }, (_, i) => `more ${i + 1}`);
    f.editor.load([...intro, "", "## Second", "", ...after, ""].join("\n"));
    f.pipeline.reset();
    f.pipeline.setViewMode("read");
    const request = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({
      revision: request.revision,
      characters: 20,
      headings: [{ text: "Second", line: 122, level: 2 }],
      blocks: [
        ...intro.map((text, i) => ({ line: i, html: `<p data-source-line="1">${text}</p>\n` })),
        { line: 121, html: '<h2 id="second" tabindex="-1" data-source-line="1">Second</h2>\n' },
        ...after.map((text, i) => ({ line: 123 + i, html: `<p data-source-line="1">${text}</p>\n` })),
      ],
    });
    const button = document.querySelector<HTMLButtonElement>("#outline button")!;
    const padding = button.style.paddingLeft;
    button.click();
    // The switch to Split schedules a request after its delay: the number posted before it.
    const sent = f.worker.posted.length;
    for (let i = 0; i < 4; i++) await new Promise((done) => requestAnimationFrame(done));
    const view = f.editor.view;
    const preview = document.getElementById("preview")!;
    const heading = preview.querySelector("h2")!;
    return {
      sent,
      padding,
      mode: document.getElementById("panes")!.dataset.mode,
      caretLine: view.state.doc.lineAt(view.state.selection.main.head).number,
      editorShown: !document.getElementById("editor")!.hidden,
      editorTopLine: view.state.doc.lineAt(view.lineBlockAtHeight(view.scrollDOM.scrollTop + 8).from).number,
      headingOffset: Math.abs(Math.round(heading.getBoundingClientRect().top - preview.getBoundingClientRect().top)),
    };
  });
  expect(result).toMatchObject({ padding: "22px", mode: "split", caretLine: 122, editorShown: true, editorTopLine: 122, headingOffset: 0 });
  await inPage((f, sent) => {
    for (const id of ["editor", "preview"]) document.getElementById(id)!.style.cssText = "";
    f.editor.view.dom.style.height = "";
    return f.answerEmpty(sent + 1);
  }, result.sent);
});

test("a worker error is reported and nothing more is sent until the next change", async () => {
  const result = await inPage(async (f) => {
    f.errors.length = 0;
    f.pipeline.schedulePreview();
    const before = await f.posted(f.worker.posted.length + 1);
    f.worker.dispatchEvent(new Event("error", { cancelable: true }));
    await new Promise((r) => setTimeout(r, 300));
    const sentAfterError = f.worker.posted.length - f.worker.posted.indexOf(before) - 1;
    f.type("z");
    await f.posted(f.worker.posted.length + 1);
    return { errors: f.errors.slice(), sentAfterError, status: f.text("preview-status") };
  });
  expect(result).toMatchObject({ errors: ["Preview could not be generated. Your source remains editable."], sentAfterError: 0 });
});

test("Split previews a text of 8,388,608 UTF-16 code units but not one a unit longer", async () => {
  const sent = await inPage(async (f) => {
    const last = f.worker.posted.at(-1);
    if (last) f.worker.answer({ revision: last.revision, blocks: [], characters: 0 });
    f.pipeline.setViewMode("split");
    const seen: [number, boolean][] = [];
    for (const length of [8_388_609, 8_388_608]) {
      f.editor.load("é".repeat(length));
      f.pipeline.schedulePreview();
      const request = await f.posted(f.worker.posted.length + 1);
      seen.push([f.worker.texts[f.worker.posted.indexOf(request)]!.length, request.preview]);
      f.worker.answer({ revision: request.revision, blocks: null, characters: length });
    }
    return seen;
  });
  expect(sent).toEqual([[8_388_609, false], [8_388_608, true]]);
});

test("after a whole text only the change goes to the worker; a change the worker cannot place brings the whole text", async () => {
  const result = await inPage(async (f) => {
    f.editor.load("alpha\n\nbeta\n");
    f.pipeline.reset();
    f.pipeline.schedulePreview();
    const whole = await f.posted(f.worker.posted.length + 1);
    f.worker.answer({ revision: whole.revision, blocks: [], characters: 12 });
    f.editor.view.dispatch({ changes: { from: 7, insert: "gamma " } });
    f.pipeline.noteChange();
    const edit = await f.posted(f.worker.posted.length + 1);
    const sentBefore = f.worker.posted.length;
    f.worker.answer({ revision: edit.revision, blocks: null, characters: 0, resend: true });
    const again = await f.posted(sentBefore + 1);
    return { whole: whole.text, edit: [edit.text, edit.change], again: again.text };
  });
  expect(result).toEqual({
    whole: "alpha\n\nbeta\n",
    edit: [undefined, { from: 7, to: 7, insert: "gamma " }],
    again: "alpha\n\ngamma beta\n",
  });
  await inPage(async (f) => {
    const request = await f.posted(f.worker.posted.length);
    f.worker.answer({ revision: request.revision, blocks: [], characters: 0 });
  });
});
