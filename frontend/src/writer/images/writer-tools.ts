// The Writer tools bar with Insert image, and images pasted or dropped on the editor: each
// becomes an embedded figure at the selection it was asked for.
import type { EditorView } from "@codemirror/view";
import { invokeCommand } from "../../page/bridge";
import { INSERTED_IMAGE_MAX_BYTES, prepareInsertedImage } from "./prepare-image";
import { MAX_PREVIEW_TEXT } from "../preview/preview-messages";

type BytesProvider = () => Promise<Uint8Array | null>;

const DRAFT_CHANGED = "The draft changed. Insert the image again at the current cursor.";
const PLACEHOLDER = "Image description";

function firstImageFile(files: FileList | undefined | null): File | null {
  return [...(files ?? [])].find((file) => file.type.startsWith("image/")) ?? null;
}

function fileBytes(file: File): BytesProvider {
  return async () => {
    if (file.size > INSERTED_IMAGE_MAX_BYTES) throw new Error("Choose an image smaller than 20 MiB.");
    return new Uint8Array(await file.arrayBuffer());
  };
}

async function pickedBytes(): Promise<Uint8Array | null> {
  const bytes = await invokeCommand<number[] | null>("pick_writer_image");
  return bytes ? Uint8Array.from(bytes) : null;
}

export function setupWriterTools(view: EditorView, showError: (failure: unknown) => void): HTMLElement {
  const bar = document.createElement("div");
  bar.className = "writer-tools";
  bar.setAttribute("aria-label", "Insert and edit");
  const button = document.createElement("button");
  button.type = "button";
  button.id = "writer-image";
  button.textContent = "Insert image";
  bar.append(button);
  document.querySelector(".document-meta")?.after(bar);

  let running = false;

  async function insertImage(provider: BytesProvider): Promise<void> {
    if (running || view.state.readOnly) return;
    running = true;
    button.disabled = true;
    const doc = view.state.doc;
    const selection = view.state.selection.main;
    const unchanged = () => {
      if (view.state.doc !== doc || view.state.readOnly) throw new Error(DRAFT_CHANGED);
    };
    try {
      const bytes = await provider();
      if (!bytes) return;
      unchanged();
      const { uri } = await prepareInsertedImage(bytes);
      unchanged();
      const insert = `\n\n![${PLACEHOLDER}](${uri})\n\n`;
      if (doc.length + insert.length > MAX_PREVIEW_TEXT) throw new Error("The image exceeds the document size limit.");
      const at = selection.from;
      view.dispatch({
        changes: { from: selection.from, to: selection.to, insert },
        selection: { anchor: at + 4, head: at + 4 + PLACEHOLDER.length },
        userEvent: "input",
      });
      view.focus();
    } catch (failure) {
      showError(failure);
    } finally {
      running = false;
      button.disabled = false;
    }
  }

  button.addEventListener("click", () => void insertImage(pickedBytes));

  const takeImage = (event: ClipboardEvent | DragEvent, files: FileList | undefined | null) => {
    const file = firstImageFile(files);
    if (!file) return;
    event.preventDefault();
    event.stopPropagation();
    void insertImage(fileBytes(file));
  };
  view.dom.addEventListener("paste", (event) => takeImage(event, event.clipboardData?.files), true);
  view.dom.addEventListener(
    "dragover",
    (event) => {
      if (event.dataTransfer?.types.includes("Files")) event.preventDefault();
    },
    true,
  );
  view.dom.addEventListener("drop", (event) => takeImage(event, event.dataTransfer?.files), true);
  return bar;
}
