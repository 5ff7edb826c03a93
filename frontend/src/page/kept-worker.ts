// A worker kept between jobs, for workers whose start costs more than a small job (the PDF
// worker's fonts, layout library and formula engine). One job at a time uses it; a job that
// comes while it is busy gets a worker of its own. A job that fails, is cancelled or times out
// ends its worker at once (runWorker does), so the next job starts afresh; a worker unused for
// `idleMs` is ended, and its memory given back.
import { runWorker, type JobWorker, type WorkerJobOptions } from "./conversion-runtime";

export class KeptWorker {
  private idle: JobWorker | null = null;
  private idleTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly start: () => JobWorker,
    private readonly idleMs: number,
  ) {}

  /** `runWorker` on the kept worker (or a new one), with the same options and time limit. */
  async run<T>(request: unknown, options: WorkerJobOptions, timeLimitMs: number): Promise<T> {
    const worker = this.take();
    const result = await runWorker<T>(worker, request, { ...options, keepWorker: true }, timeLimitMs);
    this.keep(worker);
    return result;
  }

  private take(): JobWorker {
    clearTimeout(this.idleTimer);
    const worker = this.idle ?? this.start();
    this.idle = null;
    return worker;
  }

  private keep(worker: JobWorker): void {
    clearTimeout(this.idleTimer);
    // One worker is kept: another job's, back first, makes this one surplus.
    if (this.idle !== null) worker.terminate();
    else this.idle = worker;
    this.idleTimer = setTimeout(() => {
      this.idle?.terminate();
      this.idle = null;
    }, this.idleMs);
  }
}
