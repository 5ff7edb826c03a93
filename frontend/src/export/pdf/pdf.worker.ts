// One PDF export job: a Markdown text in, the PDF's bytes out, transferred. Started fresh for
// every job and terminated after its one reply.
import type { ExportRequest } from "../../shared/export-records";
import { answerExportJobs } from "../export-worker-entry";
import { pdfJob } from "./pdf-job";

answerExportJobs((request: ExportRequest) => pdfJob(request, self.location.href));
