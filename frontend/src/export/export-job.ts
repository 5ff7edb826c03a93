// What export.worker does with one request: the budget, the format's writer, the size limit.
import { checkConversionBudget } from "../shared/conversion-budget";
import { OUTPUT_LIMIT_BYTES, type ExportRequest, type ExportResult } from "../shared/export-records";
import { exportBytes } from "./format-writers";

const TOO_LARGE = "Export exceeds the 16 MiB output limit.";

export async function exportJob(request: ExportRequest, write = exportBytes): Promise<ExportResult> {
  checkConversionBudget(request.text);
  const warnings: string[] = [];
  const bytes = await write(request.text, request.format, warnings);
  if (bytes.length > OUTPUT_LIMIT_BYTES) throw new Error(TOO_LARGE);
  return { bytes, warnings };
}
