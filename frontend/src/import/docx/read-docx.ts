// The DOCX route of importSource: the container in a fresh worker, the Markdown on the page.
import type { ImportOptions, Source } from "../../shared/source";
import { runWorker, throwIfAborted } from "../../page/conversion-runtime";
import { runCooperatively } from "../generator-runners";
import type { PackageParts } from "../package/package-parts";
import { DOCX_MAX_BYTES, DOCX_TOO_BIG } from "./docx-parts";

const WORKER_TIME_LIMIT_MS = 15_000;
const NOTICE = "Imported document text and basic structure. Images become captions; page layout and merged table cells may change.";

export async function readDocx(source: Source, options: ImportOptions): Promise<string> {
  if (!source.bytes || source.bytes.length > DOCX_MAX_BYTES) throw new Error(DOCX_TOO_BIG);
  const worker = new Worker(new URL("./docx-import.worker.ts", import.meta.url), { type: "module" });
  const reply = await runWorker<PackageParts>(worker, Uint8Array.from(source.bytes), options, WORKER_TIME_LIMIT_MS);
  throwIfAborted(options.signal);
  const { docxMarkdownSteps } = await import("./docx-markdown");
  const markdown = await runCooperatively(docxMarkdownSteps(reply.parts), options);
  options.notice?.(NOTICE);
  return markdown;
}
