// The live preview on the page: requests to the preview worker after edits, view-mode
// switches and loads; replies applied to the outline, the count and the preview pane;
// the view modes, scrolling the preview with the editor, and link clicks.
import type { Text } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { isDesktop } from "../../page/bridge";
import { pageState, type ViewMode } from "../../page/page-state";
import { refreshStatus, setStatus } from "../../page/status";
import { openDocumentLink } from "../document/document-link";
import { noteUserChange, retestDirty } from "../document/document-state";
import { documentImageReferences, IMAGE_REFERENCE_MARK, readDocumentImages } from "../images/document-images";
import { applyBlockPatch } from "./block-patch";
import { findSourceLineNode, PreviewPatcher } from "./preview-patcher";
import {
  MAX_PREVIEW_TEXT,
  PREVIEW_ID_PREFIX,
  type ImageMap,
  type PreviewBlock,
  type PreviewHeading,
  type PreviewReply,
  type PreviewRequest,
  type TextChange,
} from "./preview-messages";
import { holdsMarkAfterChange } from "./mark-after-change";
import { OutlineList } from "./outline-list";
import { PreviewImages } from "./preview-images";
import { textChange } from "./text-change";
import "./preview.css";

const DELAY_MS = 180;
/** The map of a text without images: the same object every time, so it is sent once. */
const NO_IMAGES: ImageMap = Object.freeze(Object.create(null));
const UPDATING = "Updating preview…";

interface SentDocument {
  doc: Text;
  images: boolean;
}

function imagesAfter(sent: SentDocument, doc: Text, change: TextChange): boolean {
  const slice = (of: Text) => (from: number, to: number) => of.sliceString(Math.max(0, from), Math.min(of.length, to));
  return holdsMarkAfterChange(IMAGE_REFERENCE_MARK, sent.images, slice(sent.doc), slice(doc), change, () => doc.toString().includes(IMAGE_REFERENCE_MARK));
}
const PAUSED =
  "Preview is paused for documents exceeding the text or image budget to keep editing responsive. The complete source remains editable and can be saved.";

/** The part of the preview worker the pipeline uses; a real `Worker` fits. */
export type PreviewWorker = Pick<Worker, "postMessage" | "addEventListener">;

export interface PreviewOptions {
  worker: PreviewWorker;
  view: EditorView;
  /** Puts the caret at a 1-based line and scrolls the editor to it. */
  jump(line: number): void;
  showError(failure: unknown): void;
}

export interface PreviewPipeline {
  /** A user change of the text. */
  noteChange(): void;
  schedulePreview(): void;
  setViewMode(mode: ViewMode): void;
  scrollPreviewToLine(line: number): void;
  /** A document load: forget everything about the previous one. */
  reset(): void;
}

// Looked up once, at set-up.
function pageElements() {
  const byId = (id: string) => {
    const element = document.getElementById(id);
    if (!element) throw new Error(`The page has no element "${id}".`);
    return element;
  };
  return {
    panes: byId("panes"),
    editor: byId("editor"),
    preview: byId("preview"),
    outline: byId("outline"),
    count: byId("count"),
    status: byId("preview-status"),
    modeButtons: [...document.querySelectorAll<HTMLButtonElement>(".modes button[data-mode]")],
  };
}

function decodedFragment(fragment: string): string {
  try {
    return decodeURIComponent(fragment);
  } catch {
    return "";
  }
}

export function setupPreview(options: PreviewOptions): PreviewPipeline {
  const { worker, view, jump, showError } = options;
  const elements = pageElements();
  const patcher = new PreviewPatcher(elements.preview);
  const previewImages = new PreviewImages({ references: documentImageReferences, read: readDocumentImages });
  // Back in the window, an image may have been edited elsewhere.
  window.addEventListener("focus", () => previewImages.markStale());
  document.addEventListener("visibilitychange", () => previewImages.markStale());

  let revision = 0;
  let inFlight = false;
  let pending = false;
  let parked: PreviewReply | null = null;
  /** The worker's last block list, which its next reply may patch. */
  let held: { id: number; blocks: PreviewBlock[] } | null = null;
  /** The document of the last request, which the worker holds (the next request sends its change), and whether it names an image. */
  let sent: SentDocument | null = null;
  /** The image map the worker holds; null when it is not known. */
  let imagesSent: ImageMap | null = null;
  let sourceLines: readonly Element[] = [];
  let timer: ReturnType<typeof setTimeout> | undefined;
  const editorScroll = { top: 0, left: 0 };

  const mode = () => pageState.viewMode;

  function schedulePreview(): void {
    noteUserChange();
    refreshStatus();
    clearTimeout(timer);
    // On every key: rewriting the same text would still lay the window out again.
    if (mode() !== "source" && elements.status.textContent !== UPDATING) elements.status.textContent = UPDATING;
    timer = setTimeout(() => {
      if (view.composing) {
        schedulePreview();
        return;
      }
      retestDirty();
      refreshStatus();
      pending = true;
      void sendPreviewRequest();
    }, DELAY_MS);
  }

  async function sendPreviewRequest(): Promise<void> {
    if (inFlight || !pending || view.composing) return;
    pending = false;
    inFlight = true;
    const doc = view.state.doc;
    const preview = mode() !== "source" && doc.length <= MAX_PREVIEW_TEXT;
    const request: PreviewRequest = { revision, preview };
    if (preview && held) request.base = held.id;
    let whole: string | undefined;
    const change = sent ? textChange(sent.doc, doc) : undefined;
    const images = sent && change ? imagesAfter(sent, doc, change) : (whole = doc.toString()).includes(IMAGE_REFERENCE_MARK);
    let map = NO_IMAGES;
    if (preview && isDesktop && images) {
      try {
        map = await previewImages.imagesFor(doc);
      } catch {
        inFlight = false;
        showError("Preview images could not be prepared. Your source remains editable.");
        void sendPreviewRequest();
        return;
      }
    }
    if (change) request.change = change;
    else request.text = whole;
    // Without preview the worker renders nothing: its map waits for the next render.
    if (preview && map !== imagesSent) request.images = imagesSent = map;
    sent = { doc, images };
    worker.postMessage(request);
  }

  function previewFailed(): void {
    inFlight = false;
    pending = false;
    sent = null;
    imagesSent = null;
    showError("Preview could not be generated. Your source remains editable.");
    elements.status.textContent = "";
  }

  /** The reply with its whole block list, or null when its patch does not fit the list held. */
  function decoded(reply: PreviewReply): PreviewReply | null {
    let blocks = reply.blocks;
    if (reply.patch) {
      if (held?.id !== reply.patch.base) return null;
      blocks = applyBlockPatch(held.blocks, reply.patch);
    }
    if (blocks && reply.list !== undefined) held = { id: reply.list, blocks };
    return { ...reply, blocks };
  }

  function goToHeading(heading: PreviewHeading): void {
    const goTo = () => {
      jump(heading.line);
      scrollPreviewToLine(heading.line);
    };
    if (mode() !== "read") return goTo();
    // Leaving Read puts the editor's remembered scroll back on the next frame: jump after it,
    // once both panes are laid out, or the jump is undone.
    setViewMode("split");
    requestAnimationFrame(goTo);
  }
  const outline = new OutlineList(elements.outline, goToHeading);

  function applyPreviewReply(reply: PreviewReply): void {
    if (reply.revision !== revision) return;
    outline.show(reply.headings);
    if (reply.blocks !== null && mode() !== "source") {
      const scrollTop = elements.preview.scrollTop;
      if (patcher.render(reply.blocks)) sourceLines = patcher.sourceLineNodes;
      elements.preview.scrollTop = scrollTop;
    }
    elements.count.textContent = `${reply.characters.toLocaleString()} characters · ${pageState.formatLabel} · UTF-8`;
    if (mode() !== "source" && reply.blocks === null) {
      sourceLines = [];
      patcher.clear();
      elements.preview.textContent = PAUSED;
      elements.status.textContent = "Large document · Source available";
    } else {
      elements.status.textContent = "";
    }
  }

  worker.addEventListener("message", (event: MessageEvent<PreviewReply>) => {
    const reply = event.data;
    if (reply.failed) {
      previewFailed();
      return;
    }
    inFlight = false;
    if (reply.resend) {
      sent = null;
      imagesSent = null;
      pending = true;
      void sendPreviewRequest();
      return;
    }
    const whole = decoded(reply);
    if (!whole) {
      // Out of step with the worker: ask again for a whole list.
      held = null;
      pending = true;
      void sendPreviewRequest();
      return;
    }
    if (view.composing) {
      parked = whole;
      return;
    }
    applyPreviewReply(whole);
    void sendPreviewRequest();
  });
  worker.addEventListener("error", (event) => {
    event.preventDefault();
    previewFailed();
  });

  view.contentDOM.addEventListener("compositionend", () => {
    setTimeout(() => {
      const reply = parked;
      parked = null;
      if (reply) applyPreviewReply(reply);
      schedulePreview();
    }, 0);
  });

  function setViewMode(next: ViewMode): void {
    if (mode() !== "read") {
      editorScroll.top = view.scrollDOM.scrollTop;
      editorScroll.left = view.scrollDOM.scrollLeft;
    }
    pageState.viewMode = next;
    revision++;
    elements.panes.dataset.mode = next;
    elements.editor.hidden = next === "read";
    elements.preview.hidden = next === "source";
    for (const button of elements.modeButtons) {
      button.setAttribute("aria-pressed", String(button.dataset.mode === next));
    }
    view.requestMeasure();
    if (next !== "read") {
      requestAnimationFrame(() => {
        view.scrollDOM.scrollTop = editorScroll.top;
        view.scrollDOM.scrollLeft = editorScroll.left;
      });
    }
    schedulePreview();
  }

  function scrollPreviewToLine(line: number): void {
    const target = findSourceLineNode(sourceLines, line);
    if (!target) return;
    const align = () => {
      elements.preview.scrollTop += target.getBoundingClientRect().top - elements.preview.getBoundingClientRect().top;
    };
    align();
    // Chunks that just came into view are laid out at their real height: align once more.
    requestAnimationFrame(align);
  }

  view.scrollDOM.addEventListener(
    "scroll",
    () => {
      if (mode() !== "split") return;
      const height = view.scrollDOM.getBoundingClientRect().top + 8 - view.documentTop;
      const block = view.lineBlockAtHeight(Math.max(0, height));
      scrollPreviewToLine(view.state.doc.lineAt(block.from).number);
    },
    { passive: true },
  );

  elements.preview.addEventListener("click", (event) => {
    const link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link || !elements.preview.contains(link)) return;
    event.preventDefault();
    const href = link.getAttribute("href") ?? "";
    if (href.startsWith("#")) {
      const id = decodedFragment(href.slice(1));
      const target = id === "" ? null : elements.preview.querySelector(`[id="${CSS.escape(PREVIEW_ID_PREFIX + id)}"]`);
      if (target instanceof HTMLElement) {
        target.scrollIntoView({ block: "start" });
        target.focus({ preventScroll: true });
      } else {
        setStatus("This heading was not found in the preview.");
      }
    } else if (!isDesktop) {
      setStatus("Open this link from the desktop app.");
    } else if (/^https?:\/\//i.test(href)) {
      openDocumentLink(href).catch(showError);
    } else {
      setStatus("Only web links and headings open from the preview.");
    }
  });

  return {
    noteChange() {
      revision++;
      // The user's own edit: a message shown before it gives way to the document's state.
      setStatus();
      schedulePreview();
    },
    schedulePreview,
    setViewMode,
    scrollPreviewToLine,
    reset() {
      revision++;
      sent = null;
      imagesSent = null;
      previewImages.forget();
      editorScroll.top = 0;
      editorScroll.left = 0;
      outline.clear();
      patcher.clear();
      sourceLines = [];
      elements.count.textContent = "";
    },
  };
}

/** The one long-lived preview worker of the page. */
export function createPreviewWorker(): Worker {
  return new Worker(new URL("./preview.worker.ts", import.meta.url), { type: "module", name: "preview" });
}
