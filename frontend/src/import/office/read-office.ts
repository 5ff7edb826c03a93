// The XLSX and PPTX route of importSource: the container in a fresh worker, the Markdown on
// the page.
import type { ImportOptions, Source } from "../../shared/source";
import { runWorker, throwIfAborted } from "../../page/conversion-runtime";
import { runCooperatively } from "../generator-runners";
import type { PackageParts } from "../package/package-parts";
import { OFFICE_LIMIT, OFFICE_TOO_BIG, type OfficeKind, type OfficePartsRequest } from "./office-parts";

const WORKER_TIME_LIMIT_MS = 15_000;
const NOTICES: Record<OfficeKind, string> = {
  xlsx: "Imported cell values. Formulas use cached results; charts, merged cells and some number formats are not preserved.",
  pptx: "Imported slide text and tables. Images become captions; slide layout, animations and speaker notes are not preserved.",
};

export async function readOffice(source: Source, options: ImportOptions): Promise<string> {
  const kind = source.kind as OfficeKind;
  if (!source.bytes || source.bytes.length > OFFICE_LIMIT) throw new Error(OFFICE_TOO_BIG);
  const worker = new Worker(new URL("./office-import.worker.ts", import.meta.url), { type: "module" });
  const request: OfficePartsRequest = { bytes: Uint8Array.from(source.bytes), kind };
  const reply = await runWorker<PackageParts>(worker, request, options, WORKER_TIME_LIMIT_MS);
  throwIfAborted(options.signal);
  const { officeSteps } = await import("./office-markdown");
  const markdown = await runCooperatively(officeSteps(reply.parts, kind), options);
  options.notice?.(NOTICES[kind]);
  return markdown;
}
