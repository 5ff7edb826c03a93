// The export worker's body: one job per request, a Markdown text in, one file's bytes out.
import type { ExportRequest } from "../shared/export-records";
import { answerExportJobs } from "./export-answers";
import { exportJob } from "./export-job";

export function startAnswering(early: readonly MessageEvent<ExportRequest>[]): void {
  answerExportJobs((request: ExportRequest) => exportJob(request), early);
}
