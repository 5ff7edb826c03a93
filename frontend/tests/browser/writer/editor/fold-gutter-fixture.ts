// Loaded inside the test page: an editor in a pane of fixed height, and its fold markers as the gutter
// shows them and as the library's folding answers them.
import { foldable, foldedRanges, forceParsing } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { createMarkdownEditor } from "../../../../src/writer/editor/markdown-editor";

const style = document.createElement("style");
style.textContent = ".pane { height: 500px; width: 800px; display: flex; } .cm-editor { flex: 1; } .cm-scroller { overflow: auto; }";
document.head.append(style);
const parent = document.createElement("div");
parent.className = "pane";
document.body.append(parent);

export const editor = createMarkdownEditor(parent, "", () => {}, () => {});
export const view = editor.view;
export { EditorView };

/** Loads `text` and parses it to the end, as the background parse has by the time a person types. */
export function loadParsed(text: string): void {
  editor.load(text);
  parsedToEnd();
}

/** Finishes the parse an edit started: on a loaded machine the update's own slice of parsing can stop short. */
export function parsedToEnd(): void {
  if (!forceParsing(view, view.state.doc.length, 60_000)) throw new Error("The parse did not finish.");
}

/** Resolves once the view has measured and drawn what it was asked to. */
export function drawn(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}

/** Resolves once the viewport holds `position`: a scroll far down can take the view more than two frames to measure. */
export async function drawnAround(position: number): Promise<void> {
  for (let frame = 0; frame < 600; frame++) {
    await drawn();
    if (view.viewport.from <= position && position <= view.viewport.to) return;
  }
  throw new Error("The view never showed the position it was scrolled to.");
}

/** "12 ⌄" for each marker the gutter shows: the line number, a blank and the marker. */
export function shownMarkers(): string[] {
  const elements = [...view.dom.querySelectorAll<HTMLElement>(".cm-foldGutter .cm-gutterElement")];
  return elements.filter((element) => element.style.visibility !== "hidden" && element.textContent).map((element) => {
    const block = view.lineBlockAtHeight(element.getBoundingClientRect().top - view.documentTop + 1);
    return `${view.state.doc.lineAt(block.from).number} ${element.textContent}`;
  });
}

/** The same list from the library's folding, for the viewport's lines. */
export function expectedMarkers(): string[] {
  return view.viewportLineBlocks.flatMap((line) => {
    let folded = false;
    foldedRanges(view.state).between(line.from, line.to, () => { folded = true; });
    const marker = folded ? "›" : foldable(view.state, line.from, line.to) ? "⌄" : null;
    return marker ? [`${view.state.doc.lineAt(line.from).number} ${marker}`] : [];
  });
}
