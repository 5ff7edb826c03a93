// What the preview worker does: one reply for every request, in the order received.
import { checkConversionBudget, type TextMeasure } from "../../shared/conversion-budget";
import { diffBlocks } from "./block-patch";
import type { FormulaMap } from "./formula-key";
import { OutlineReader } from "./outline-headings";
import type { ImageMap, PreviewBlock, PreviewReply, PreviewRequest } from "./preview-messages";
import { PreviewRenderer, type ParsedText } from "./preview-renderer";
import { applyTextChange } from "./text-change";
import { TextMeasurer } from "./text-measure";

type MathChunk = typeof import("./math-preview");

const renderer = new PreviewRenderer();
const outline = new OutlineReader();
/** The last block list sent: the page holds it and names it as the base of its next request. */
let sent: { id: number; blocks: PreviewBlock[] } = { id: 0, blocks: [] };
let mathChunk: Promise<MathChunk> | undefined;
/** The text of the last request, which the next one may give as its change; null when unknown. */
let held: string | null = null;
const measurer = new TextMeasurer();
/** The images of the last request that carried them. */
let images: ImageMap = Object.create(null);

function withinBudget(text: string, measure: TextMeasure): boolean {
  try {
    checkConversionBudget(text, measure);
    return true;
  } catch {
    return false;
  }
}

/** The request's text; null when it is a change of a text this worker does not hold. */
function requestText(request: PreviewRequest): string | null {
  if (request.change) return held === null ? null : applyTextChange(held, request.change);
  if (typeof request.text !== "string") throw new TypeError("The request holds no text.");
  return request.text;
}

async function formulasFor(parsed: ParsedText): Promise<FormulaMap> {
  try {
    mathChunk ??= import("./math-preview");
    const chunk = await mathChunk;
    return chunk.renderPreviewMath("", renderer.formulaPairs(parsed));
  } catch {
    // A chunk that failed to load may load next time.
    mathChunk = undefined;
    return new Map();
  }
}

async function answer(request: PreviewRequest): Promise<PreviewReply> {
  const { revision } = request;
  if (request.images) images = request.images;
  const text = requestText(request);
  const edit = request.change && held !== null ? { before: held, change: request.change } : undefined;
  held = null;
  if (text === null) return { revision, headings: [], blocks: null, characters: 0, resend: true };
  const measure = measurer.measure(text, request.change);
  held = text;
  const headings = outline.read(text, edit);
  // The budget runs before any parse, so an oversized text costs nothing more.
  const preview = request.preview === true && withinBudget(text, measure);
  let blocks: PreviewBlock[] | null = null;
  if (preview) {
    const parsed = renderer.parse(text, edit);
    const formulas = text.includes("$") ? await formulasFor(parsed) : new Map();
    blocks = renderer.render(parsed, formulas, images);
  }
  const reply: PreviewReply = { revision, headings, blocks, characters: text.length };
  if (blocks) {
    reply.list = sent.id + 1;
    if (request.base === sent.id && sent.id > 0) {
      reply.patch = diffBlocks(sent.id, sent.blocks, blocks);
      reply.blocks = null;
    }
    sent = { id: reply.list, blocks };
  }
  return reply;
}

function failed(request: PreviewRequest): PreviewReply {
  held = null;
  return { revision: request?.revision ?? -1, headings: [], blocks: null, characters: 0, failed: true };
}

let queue = Promise.resolve();

function handle(event: MessageEvent<PreviewRequest>): void {
  const request = event.data;
  queue = queue.then(async () => {
    let reply: PreviewReply;
    try {
      reply = await answer(request);
    } catch {
      // The page waits for exactly one reply; a broken handler must still answer.
      reply = failed(request);
    }
    self.postMessage(reply);
  });
}

/** Answers the requests that came while this module loaded, then every later one. */
export function startAnswering(early: readonly MessageEvent<PreviewRequest>[]): void {
  early.forEach(handle);
  self.addEventListener("message", handle);
}
