// A Writer page without its other parts: the panes, outline and footer, a real editor and
// the preview pipeline talking to a scripted worker.
import { attachEditor } from "../../../../src/writer/document/document-state";
import { createMarkdownEditor } from "../../../../src/writer/editor";
import { setupPreview } from "../../../../src/writer/preview/preview-pipeline";
import type { PreviewReply, PreviewRequest } from "../../../../src/writer/preview/preview-messages";
import { applyTextChange } from "../../../../src/writer/preview/text-change";

document.body.innerHTML = `
  <p id="status"></p><div id="error" hidden></div>
  <div class="modes"><button data-mode="source" aria-pressed="true"></button><button data-mode="split" aria-pressed="false"></button><button data-mode="read" aria-pressed="false"></button></div>
  <nav id="outline"></nav>
  <div id="panes" data-mode="source"><section id="editor"></section><article id="preview" hidden></article></div>
  <span id="count"></span><span id="preview-status"></span>`;

class ScriptedWorker extends EventTarget {
  readonly posted: PreviewRequest[] = [];
  /** The text each request stands for: whole, or its change made to the text before. */
  readonly texts: string[] = [];
  postMessage(request: PreviewRequest): void {
    this.posted.push(request);
    const last = this.texts.at(-1) ?? "";
    this.texts.push(request.change ? (applyTextChange(last, request.change) ?? "(change does not fit)") : request.text!);
  }
  answer(reply: Partial<PreviewReply> & { revision: number }): void {
    this.dispatchEvent(new MessageEvent("message", { data: { headings: [], blocks: null, characters: 0, ...reply } }));
  }
}

export const worker = new ScriptedWorker();
export const errors: string[] = [];
export const editor = createMarkdownEditor(document.getElementById("editor")!, "# Start\n", () => pipeline.noteChange(), () => {});
attachEditor(editor);
export const pipeline = setupPreview({
  worker: worker as unknown as Worker,
  view: editor.view,
  jump: (line) => editor.jump(line),
  showError: (failure) => errors.push(String(failure)),
});

let composing = false;
Object.defineProperty(editor.view, "composing", { get: () => composing });
export function compose(on: boolean): void {
  composing = on;
  if (!on) editor.view.contentDOM.dispatchEvent(new CompositionEvent("compositionend"));
}

export function type(text: string): void {
  editor.view.dispatch({ changes: { from: editor.view.state.doc.length, insert: text }, userEvent: "input" });
}

/** Waits until the pipeline has posted `count` requests in all (a loaded machine may take seconds). */
export async function posted(count: number): Promise<PreviewRequest> {
  const deadline = Date.now() + 120_000;
  while (worker.posted.length < count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));
  if (worker.posted.length < count) throw new Error(`only ${worker.posted.length} requests were posted`);
  return worker.posted[count - 1]!;
}

/** Answers request number `count` with an empty list once it is posted, so no request stays in flight. */
export async function answerEmpty(count: number): Promise<void> {
  const request = await posted(count);
  worker.answer({ revision: request.revision, blocks: [], characters: 0 });
}

// Taken before any heading can share their ids.
const pageElements = new Map(["status", "outline", "preview", "count", "preview-status"].map((id) => [id, document.getElementById(id)!]));
export const text = (id: string) => pageElements.get(id)!.textContent;
