// DOCX parts to Markdown on the page's main thread, as a generator that yields at step
// boundaries so runCooperatively can keep the page responsive.
import { utf8Length } from "../../shared/conversion-budget";
import { bodyBlocks } from "./docx-blocks";
import { docxGuard, readDocxContext } from "./docx-context";
import { DOCX_TOO_LARGE } from "./docx-parts";

const MAX_MARKDOWN_BYTES = 1_048_576;

export function* docxMarkdownSteps(parts: Record<string, string>): Generator<void, string, undefined> {
  const { body, context } = yield* readDocxContext(parts, docxGuard());
  const markdown = (yield* bodyBlocks(body, context)).join("\n\n");
  if (utf8Length(markdown) > MAX_MARKDOWN_BYTES) throw new Error(DOCX_TOO_LARGE);
  return markdown;
}
