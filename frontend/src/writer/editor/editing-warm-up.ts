// The first key typed after start-up used to run the editing code for the first time: the engine
// compiles each function on its first call, 50-100 ms on that one key. Once the window has painted,
// a few keys go through an editor nobody sees, so that code is compiled before the user types.
import { runScopeHandlers } from "@codemirror/view";
import { createMarkdownEditor } from "./markdown-editor";

/** Short paragraphs, marks, a list and a long paragraph: each kind of edit the Writer re-parses its own way. */
const SAMPLE = [
  "# Heading", "",
  "A paragraph with *emphasis*, **strong text**, `code` and a [link](https://example.org).", "",
  "- item", "- [ ] task", "",
  "> quoted", "",
  `${"A long paragraph line with *marks* and words.\n".repeat(400)}`,
  "| a | b |", "| --- | --- |", "| 1 | 2 |", "",
].join("\n");

export function warmUpEditing(): Promise<void> {
  const host = document.createElement("div");
  host.setAttribute("aria-hidden", "true");
  host.inert = true;
  // Laid out like the real editor, so that its measuring runs too, but never drawn.
  host.style.cssText = "position: fixed; top: 0; left: -10000px; width: 640px; height: 400px; display: flex; visibility: hidden; pointer-events: none;";
  document.body.append(host);
  const editor = createMarkdownEditor(host, SAMPLE, () => {}, () => {});
  const { view } = editor;
  // Through the editor's key bindings only: an event sent into the page would reach the page's own listeners too.
  const key = (name: string) => runScopeHandlers(view, new KeyboardEvent("keydown", { key: name, code: name }), "editor");
  const type = (at: number, text: string) =>
    view.dispatch({ changes: { from: at, insert: text }, selection: { anchor: at + text.length }, userEvent: "input.type", scrollIntoView: true });
  // A letter as the engine puts it into the page when a person types: the editor reads it from the text node.
  const typeInPage = () => {
    const text = [...view.contentDOM.querySelectorAll(".cm-line")].map((line) => line.firstChild).find((node) => node instanceof Text);
    text?.insertData(Math.min(2, text.length), "x");
  };
  const frame = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));

  const places = [SAMPLE.indexOf("paragraph") + 4, SAMPLE.indexOf("phasis"), SAMPLE.indexOf("item") + 4, SAMPLE.indexOf("marks", 400) - 3];
  return (async () => {
    try {
      for (const at of places) {
        type(at, "x");
        await frame();
        typeInPage();
        await frame();
        key("Enter");
        await frame();
        key("Backspace");
        await frame();
      }
    } finally {
      view.destroy();
      host.remove();
    }
  })();
}
