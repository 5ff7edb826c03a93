// Work in the other workspaces that an update install must not cut short: a running
// Converter batch, running Publisher deliveries. Each workspace reports its own when it
// loads; before that nothing of it can run.
export type RunningWork = "converter-batch" | "publisher-deliveries";

const checks = new Map<RunningWork, () => boolean>();

export function reportRunningWork(work: RunningWork, running: () => boolean): void {
  checks.set(work, running);
}

export function workIsRunning(): boolean {
  return [...checks.values()].some((running) => running());
}
