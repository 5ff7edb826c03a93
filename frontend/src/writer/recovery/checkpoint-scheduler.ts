// When to take a recovery checkpoint: a while after the last change, and at the latest a
// fixed time after the first change of a burst, never during an input-method composition.

export class CheckpointScheduler {
  private pending = false;
  private idleTimer: ReturnType<typeof setTimeout> | undefined;
  private deadlineTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly checkpoint: () => unknown,
    private readonly composing: () => boolean,
    private readonly idleMs = 800,
    private readonly maxWaitMs = 2000,
  ) {}

  schedule(): void {
    this.pending = true;
    clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => {
      this.idleTimer = undefined;
      this.flush();
    }, this.idleMs);
    if (this.deadlineTimer === undefined) {
      this.deadlineTimer = setTimeout(() => {
        this.deadlineTimer = undefined;
        this.flush();
      }, this.maxWaitMs);
    }
  }

  /** Runs the pending checkpoint now; during a composition it stays pending. */
  flush(): void {
    if (!this.pending || this.composing()) return;
    this.cancel();
    this.checkpoint();
  }

  cancel(): void {
    clearTimeout(this.idleTimer);
    clearTimeout(this.deadlineTimer);
    this.idleTimer = undefined;
    this.deadlineTimer = undefined;
    this.pending = false;
  }
}
