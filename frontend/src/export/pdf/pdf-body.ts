// The PDF worker's body: one PDF job per request; the fonts lie at "../fonts/" from the
// worker's own script.
import type { ExportRequest } from "../../shared/export-records";
import { answerExportJobs } from "../export-answers";
import { pdfJob } from "./pdf-job";

export function startAnswering(early: readonly MessageEvent<ExportRequest>[]): void {
  answerExportJobs((request: ExportRequest) => pdfJob(request, self.location.href), early);
}
