// One export job: a Markdown text in, the bytes of one file out, transferred. Started fresh
// for every job by exportSource and terminated after its one reply.
import type { ExportRequest } from "../shared/export-records";
import { exportJob } from "./export-job";
import { answerExportJobs } from "./export-worker-entry";

answerExportJobs((request: ExportRequest) => exportJob(request));
