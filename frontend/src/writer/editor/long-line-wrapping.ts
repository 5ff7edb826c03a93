// Line wrapping, left off while the document holds a very long line.
//
// A wrapped line is drawn 10,000 characters either side of the view, and the engine lays all of it out
// again on each key: in a line of a million letters or blanks that took 100-300 ms a key, and the
// window froze on scrolling. Unwrapped, the editor draws only about 2,000 characters either side of
// the view, and a key costs what it does in a short line.
import { StateField, type EditorState, type Extension, type Text, type Transaction } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

type Attrs = Record<string, string>;
import { LONG_LINE } from "./long-line-inline";

function holdsLongLine(doc: Text): boolean {
  if (doc.length <= LONG_LINE) return false;
  for (const lines = doc.iterLines(); !lines.next().done;) if (lines.value.length > LONG_LINE) return true;
  return false;
}

/** Whether a line of `doc` from `from` to `to` is long; proportional to the lines in between. */
function longLineWithin(doc: Text, from: number, to: number): boolean {
  for (let pos = from; ;) {
    const line = doc.lineAt(pos);
    if (line.length > LONG_LINE) return true;
    if (line.to >= to) return false;
    pos = line.to + 1;
  }
}

function stillLong(held: boolean, tr: Transaction): boolean {
  let lostOne = false;
  let madeOne = false;
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (held && !lostOne) lostOne = longLineWithin(tr.startState.doc, fromA, toA);
    if (!madeOne) madeOne = longLineWithin(tr.newDoc, fromB, toB);
  });
  if (madeOne) return true;
  // Only an edit of a long line can take the last one away.
  return held && (!lostOne || holdsLongLine(tr.newDoc));
}

const longLine = StateField.define<boolean>({
  create: (state: EditorState) => holdsLongLine(state.doc),
  update: (held, tr) => (tr.docChanged ? stillLong(held, tr) : held),
});

/** The library's line wrapping while no line is longer than `LONG_LINE`. */
export function wrappingUnlessLongLine(): Extension {
  const wrapped: Attrs = { class: "cm-lineWrapping" };
  return [longLine, EditorView.contentAttributes.compute([longLine], (state): Attrs => (state.field(longLine) ? {} : wrapped))];
}
